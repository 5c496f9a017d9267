#include "logo/logo.hpp"

#include <cmath>
#include <cstddef>

namespace quiravel {
namespace {

struct Rgb {
  unsigned r, g, b;
};

constexpr Rgb flap{0x1D, 0x37, 0x56};
constexpr Rgb fold{0xFF, 0xFF, 0xFF};
constexpr Rgb body{0x11, 0x24, 0x3B};
constexpr Rgb band[3] = {{0xC5, 0x3B, 0x36}, {0xFF, 0xFF, 0xFF}, {0x1B, 0x5F, 0xAA}};

// The colour at a point of the 64 x 64 design grid; none outside the envelope. All in 32-bit
// floats, so every size lands on the same pixels on every machine.
const Rgb* colour_at(float x, float y) noexcept {
  if (!(x >= 6.0F && x < 58.0F && y >= 14.0F && y < 50.0F)) return nullptr;
  if (y > 44.0F) {
    const auto k = static_cast<int>((x + y) / 7.0F);
    return &band[k % 3];
  }
  const float e = (26.0F - std::fabs(x - 32.0F)) * 0.78F + 14.0F;
  if (y < e - 1.5F) return &flap;
  if (y < e + 1.5F) return &fold;
  return &body;
}

void put_u16(std::string& out, unsigned v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

void put_u32(std::string& out, std::uint32_t v) {
  put_u16(out, v & 0xFFFF);
  put_u16(out, v >> 16);
}

// Bytes of the image block of one size: its header, the colour rows bottom-up in B, G, R, A
// order, and an all-zero mask of rows padded to 32 bits.
std::size_t image_block_size(unsigned s) {
  const std::size_t mask_row = (s + 31) / 32 * 4;
  return 40 + std::size_t{s} * s * 4 + mask_row * s;
}

void append_image_block(std::string& out, unsigned s) {
  const std::vector<std::uint8_t> rgba = render_logo(s);
  const std::size_t mask_row = (s + 31) / 32 * 4;
  put_u32(out, 40);
  put_u32(out, s);
  put_u32(out, 2 * s);  // the colour rows and the mask rows
  put_u16(out, 1);
  put_u16(out, 32);
  put_u32(out, 0);
  put_u32(out, static_cast<std::uint32_t>(std::size_t{s} * s * 4 + mask_row * s));
  for (int i = 0; i < 4; ++i) put_u32(out, 0);
  for (unsigned row = s; row-- > 0;) {
    const std::uint8_t* p = rgba.data() + std::size_t{row} * s * 4;
    for (unsigned col = 0; col < s; ++col, p += 4) {
      out += static_cast<char>(p[2]);
      out += static_cast<char>(p[1]);
      out += static_cast<char>(p[0]);
      out += static_cast<char>(p[3]);
    }
  }
  out.append(mask_row * s, '\0');
}

}  // namespace

std::vector<std::uint8_t> render_logo(unsigned n) {
  std::vector<std::uint8_t> out(std::size_t{n} * n * 4);
  constexpr float offsets[4] = {0.125F, 0.375F, 0.625F, 0.875F};
  const auto size = static_cast<float>(n);
  std::uint8_t* p = out.data();
  for (unsigned i = 0; i < n; ++i) {
    for (unsigned j = 0; j < n; ++j, p += 4) {
      unsigned count = 0, r = 0, g = 0, b = 0;
      for (const float a : offsets) {
        for (const float bb : offsets) {
          const float x = (static_cast<float>(j) + a) * 64.0F / size;
          const float y = (static_cast<float>(i) + bb) * 64.0F / size;
          if (const Rgb* c = colour_at(x, y)) {
            ++count;
            r += c->r;
            g += c->g;
            b += c->b;
          }
        }
      }
      if (count == 0) continue;  // stays (0, 0, 0, 0)
      p[0] = static_cast<std::uint8_t>(r / count);
      p[1] = static_cast<std::uint8_t>(g / count);
      p[2] = static_cast<std::uint8_t>(b / count);
      p[3] = static_cast<std::uint8_t>(255 * count / 16);
    }
  }
  return out;
}

std::string build_icon_file() {
  constexpr std::size_t count = std::size(icon_sizes);
  std::size_t total = 6 + 16 * count;
  for (const unsigned s : icon_sizes) total += image_block_size(s);
  std::string out;
  out.reserve(total);
  put_u16(out, 0);
  put_u16(out, 1);
  put_u16(out, count);
  std::size_t offset = 6 + 16 * count;
  for (const unsigned s : icon_sizes) {
    const std::size_t length = image_block_size(s);
    out += static_cast<char>(s >= 256 ? 0 : s);  // 0 stands for 256
    out += static_cast<char>(s >= 256 ? 0 : s);
    out += '\0';  // colour count
    out += '\0';  // reserved
    put_u16(out, 1);
    put_u16(out, 32);
    put_u32(out, static_cast<std::uint32_t>(length));
    put_u32(out, static_cast<std::uint32_t>(offset));
    offset += length;
  }
  for (const unsigned s : icon_sizes) append_image_block(out, s);
  return out;
}

}  // namespace quiravel
