#pragma once
// PNG encoding in memory (for the screenshot run).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "util/expected.hpp"

namespace quiravel {

enum class PngFailure : std::uint8_t {
  BadSize,   // zero or too large a width or height, or too few bytes for them
  Failed,    // the encoder gave up (out of memory)
};

// The PNG file of an RGBA image of `width` x `height` pixels, `rgba` holding at least
// width * height * 4 bytes. Rows run from the top, or from the bottom with `bottom_up` (as
// OpenGL reads a frame back).
expected<std::string, PngFailure> encode_png_rgba(std::span<const std::uint8_t> rgba, unsigned width, unsigned height,
                                                  bool bottom_up = false);

}  // namespace quiravel
