/*
 * Encodes images as PNG, reads them back with stb_image and compares the pixels, so the encoder is
 * judged by an independent decoder; sizes that do not fit the buffer must be refused.
 */
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdint>
#include <vector>

#include "logo/logo.hpp"
#include "logo/png.hpp"

namespace quiravel {
namespace {

// The RGBA pixels of a PNG file, read back with the decoder.
std::vector<std::uint8_t> decode(const std::string& png, int& w, int& h) {
  int channels = 0;
  // Asking for 4 channels makes the result RGBA whatever the file holds, so the channel count is
  // not used.
  stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(png.data()), static_cast<int>(png.size()),
                                          &w, &h, &channels, 4);
  // An unreadable file gives an empty vector, which fails the comparison in the test.
  if (pixels == nullptr) return {};
  std::vector<std::uint8_t> out(pixels, pixels + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  stbi_image_free(pixels);
  return out;
}

TEST(Png, RoundTripsBothRowOrders) {
  const auto logo = render_logo(24);
  int w = 0, h = 0;
  const auto top_down = encode_png_rgba(logo, 24, 24);
  ASSERT_TRUE(top_down);
  EXPECT_EQ(top_down->substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_EQ(decode(*top_down, w, h), logo);
  EXPECT_EQ(w, 24);
  EXPECT_EQ(h, 24);
  // Rows in OpenGL's order (bottom row first) come out the right way up.
  std::vector<std::uint8_t> flipped(logo.size());
  // A row is 24 * 4 = 96 bytes; row 0 goes to row 23, at byte 2208.
  for (std::size_t row = 0; row < 24; ++row) {
    std::copy_n(logo.begin() + static_cast<std::ptrdiff_t>(row * 96), 96,
                flipped.begin() + static_cast<std::ptrdiff_t>((23 - row) * 96));
  }
  const auto bottom_up = encode_png_rgba(flipped, 24, 24, true);
  ASSERT_TRUE(bottom_up);
  EXPECT_EQ(decode(*bottom_up, w, h), logo);
}

TEST(Png, RefusesSizesTheBufferDoesNotHold) {
  // The 24 bytes hold exactly 3 by 2 pixels; 3 by 3 would need 36.
  const std::vector<std::uint8_t> pixels(4 * 6);
  EXPECT_TRUE(encode_png_rgba(pixels, 3, 2));
  EXPECT_EQ(encode_png_rgba(pixels, 3, 3).error(), PngFailure::BadSize);
  EXPECT_EQ(encode_png_rgba(pixels, 0, 2).error(), PngFailure::BadSize);
  EXPECT_EQ(encode_png_rgba(pixels, 2, 0).error(), PngFailure::BadSize);
  EXPECT_EQ(encode_png_rgba(pixels, 1U << 20, 1).error(), PngFailure::BadSize);
}

}  // namespace
}  // namespace quiravel
