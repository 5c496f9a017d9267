#pragma once
// Small card images made at test time, and textures that are only counted.

#include <turbojpeg.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "logo/png.hpp"
#include "widgets/textures.hpp"

namespace quiravel::testing {

// A w x h JPEG of a colour ramp.
inline std::string jpeg_bytes(int width, int height) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 7 / 3);
  tjhandle tj = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  tjCompress2(tj, rgb.data(), width, 0, height, TJPF_RGB, &out, &size, TJSAMP_420, 85, 0);
  std::string bytes(reinterpret_cast<const char*>(out), size);
  tjFree(out);
  tjDestroy(tj);
  return bytes;
}

inline std::string png_bytes(unsigned width, unsigned height) {
  const std::vector<std::uint8_t> rgba(std::size_t{width} * height * 4, 0x80);
  return *encode_png_rgba(rgba, width, height);
}

// The first 33 bytes of a PNG whose header claims `width` x `height` pixels.
inline std::string png_header_claiming(std::uint32_t width, std::uint32_t height) {
  std::string s("\x89PNG\r\n\x1a\n", 8);
  s += std::string("\0\0\0\x0dIHDR", 8);
  for (const std::uint32_t v : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xFF);
  }
  s += std::string("\x08\x06\0\0\0", 5);  // 8-bit RGBA
  s += std::string("\0\0\0\0", 4);        // CRC (not checked by the reader)
  return s;
}

// A 1 x 1 GIF.
inline std::string gif_bytes() {
  return std::string(
      "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00\x00,\x00\x00\x00\x00"
      "\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
      43);
}

class FakeTextures final : public TextureFactory {
 public:
  std::uint64_t create_texture(const RgbaImage& image, bool /*linear*/) override {
    live[++last] = image.width * 10000 + image.height;
    return last;
  }
  void destroy_texture(std::uint64_t id) override { live.erase(id); }
  std::map<std::uint64_t, std::uint32_t> live;  // id -> width * 10000 + height
  std::uint64_t last = 0;
};

}  // namespace quiravel::testing
