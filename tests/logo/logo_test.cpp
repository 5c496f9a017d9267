/*
 * Checks the drawn logo pixel by pixel and the icon file byte by byte. The image is read as rows
 * from the top, four bytes R, G, B, A to a pixel, and small helpers pick out one pixel or one
 * little-endian number. The icon test walks the directory and the image blocks together, carrying
 * a running offset from block to block, and compares sample pixels with a fresh render of the same
 * size.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "logo/logo.hpp"

namespace quiravel {
namespace {

struct Pixel {
  std::uint8_t r, g, b, a;
  friend bool operator==(const Pixel&, const Pixel&) = default;
};

// At size 64, column 32 of row 20 starts at byte (20 * 64 + 32) * 4 = 5248. The read is unchecked,
// so the image must hold n * n * 4 bytes.
Pixel pixel(const std::vector<std::uint8_t>& image, unsigned n, unsigned col, unsigned row) {
  const std::uint8_t* p = image.data() + (std::size_t{row} * n + col) * 4;
  return {p[0], p[1], p[2], p[3]};
}

// Goes from the highest byte down: 68 04 00 00 in hex gives 0x468 = 1128. The cast stops a char
// above 0x7F from being sign-extended, and at() throws if the file is too short.
std::uint32_t u32_at(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(bytes.at(at + static_cast<std::size_t>(i)));
  return v;
}

std::uint16_t u16_at(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes.at(at)) |
                                    static_cast<std::uint8_t>(bytes.at(at + 1)) << 8);
}

TEST(Logo, ColoursOfTheEnvelopeAt64) {
  const auto image = render_logo(64);
  ASSERT_EQ(image.size(), 64U * 64 * 4);
  // The last point lies one column left of the envelope, whose first column is 6.
  const struct {
    unsigned col, row;
    Pixel expected;
  } cases[] = {
      {32, 20, {0x1D, 0x37, 0x56, 255}},  // flap
      {32, 34, {0xFF, 0xFF, 0xFF, 255}},  // fold
      {32, 40, {0x11, 0x24, 0x3B, 255}},  // body
      {10, 47, {0x1B, 0x5F, 0xAA, 255}},  // a blue stripe
      {0, 0, {0, 0, 0, 0}},
      {5, 30, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(pixel(image, 64, c.col, c.row), c.expected) << c.col << "," << c.row;
}

TEST(Logo, EdgesAreSharpAt64AndSoftInBetween) {
  const auto image = render_logo(64);
  for (unsigned row = 0; row < 64; ++row) {
    for (unsigned col = 0; col < 64; ++col) {
      // The envelope covers 52 columns and 36 rows, with no half-transparent pixel at this size.
      const bool inside = col >= 6 && col <= 57 && row >= 14 && row <= 49;
      ASSERT_EQ(pixel(image, 64, col, row).a, inside ? 255 : 0) << col << "," << row;
    }
  }
  // Scaled to 16 pixels, the left edge at 6 of 64 falls on 1.5, in the middle of a pixel, so some
  // alpha must lie between 0 and 255.
  for (const unsigned n : {16U, 24U, 48U}) {
    const auto small = render_logo(n);
    bool partial = false;
    for (std::size_t i = 3; i < small.size(); i += 4) partial = partial || (small[i] > 0 && small[i] < 255);
    EXPECT_TRUE(partial) << n;
  }
  EXPECT_EQ(render_logo(1).size(), 4U);
}

TEST(Logo, IconFileLayout) {
  const std::string ico = build_icon_file();
  ASSERT_EQ(ico.size(), 372526U);
  EXPECT_EQ(u16_at(ico, 0), 0);
  EXPECT_EQ(u16_at(ico, 2), 1);
  EXPECT_EQ(u16_at(ico, 4), 7);
  const std::uint32_t lengths[] = {1128, 2440, 4264, 9640, 16936, 67624, 270376};
  // The first block follows the 6-byte header and seven 16-byte entries: 6 + 7 * 16 = 118.
  std::uint32_t offset = 118;
  for (std::size_t k = 0; k < std::size(icon_sizes); ++k) {
    const unsigned s = icon_sizes[k];
    SCOPED_TRACE(s);
    const std::size_t entry = 6 + 16 * k;
    // A size byte cannot hold 256, so the format writes it as 0.
    EXPECT_EQ(static_cast<std::uint8_t>(ico[entry]), s == 256 ? 0 : s);
    EXPECT_EQ(static_cast<std::uint8_t>(ico[entry + 1]), s == 256 ? 0 : s);
    EXPECT_EQ(u16_at(ico, entry + 2), 0);  // colour count, reserved
    EXPECT_EQ(u16_at(ico, entry + 4), 1);
    EXPECT_EQ(u16_at(ico, entry + 6), 32);
    EXPECT_EQ(u32_at(ico, entry + 8), lengths[k]);
    EXPECT_EQ(u32_at(ico, entry + 12), offset);
    // The block: its header, the colour rows bottom-up in B, G, R, A, then a zero mask.
    const std::uint32_t words = (s + 31) / 32;
    EXPECT_EQ(u32_at(ico, offset), 40U);
    EXPECT_EQ(u32_at(ico, offset + 4), s);
    // The height counts the colour rows and the mask rows together, so size 16 gives 32.
    EXPECT_EQ(u32_at(ico, offset + 8), 2 * s);
    EXPECT_EQ(u16_at(ico, offset + 12), 1);
    EXPECT_EQ(u16_at(ico, offset + 14), 32);
    EXPECT_EQ(u32_at(ico, offset + 16), 0U);
    // A mask row has one bit per pixel, padded to whole 32-bit words: size 48 takes 2 words, so 48
    // * (48 + 2) * 4 = 9600 bytes.
    EXPECT_EQ(u32_at(ico, offset + 20), s * (s + words) * 4);
    for (std::size_t z = 24; z < 40; z += 4) EXPECT_EQ(u32_at(ico, offset + z), 0U);
    const auto image = render_logo(s);
    const std::size_t colours = offset + 40;
    for (const auto& [col, row] : {std::pair{s / 2, s * 20 / 64}, std::pair{s * 10 / 64, s * 47 / 64}, std::pair{0U, 0U}}) {
      const Pixel want = pixel(image, s, col, row);
      // Rows are stored bottom-up: at size 64, row 20 is found at 63 - 20 = 43.
      const std::size_t at = colours + (std::size_t{s - 1 - row} * s + col) * 4;
      EXPECT_EQ((Pixel{static_cast<std::uint8_t>(ico[at + 2]), static_cast<std::uint8_t>(ico[at + 1]),
                       static_cast<std::uint8_t>(ico[at]), static_cast<std::uint8_t>(ico[at + 3])}),
                want);
    }
    const std::size_t mask = colours + std::size_t{s} * s * 4;
    // The first non-zero byte after the mask must be the next block's header size, 40. The 256
    // block is the last, so nothing follows it.
    EXPECT_EQ(ico.find_first_not_of('\0', mask), s == 256 ? std::string::npos : mask + std::size_t{words} * 4 * s);
    offset += lengths[k];
  }
}

}  // namespace
}  // namespace quiravel
