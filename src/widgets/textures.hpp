#pragma once
// Card pictures on their way to the screen: decoded pixels and the textures made of them. The
// window shell makes textures in OpenGL; tests count them. Textures are made and destroyed on
// the UI thread only, while the window's graphics context exists.

#include <cstdint>
#include <vector>

namespace quiravel {

// An image in 8-bit RGBA rows, top row first; alpha is straight (not premultiplied).
struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4 bytes
};

class TextureFactory {
 public:
  virtual ~TextureFactory() = default;
  // A texture of the image, sampled linearly or by the nearest pixel, edges clamped, no
  // mipmaps; 0 when none can be made.
  virtual std::uint64_t create_texture(const RgbaImage& image, bool linear) = 0;
  virtual void destroy_texture(std::uint64_t id) = 0;
};

}  // namespace quiravel
