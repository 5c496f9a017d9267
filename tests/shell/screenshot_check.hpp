#pragma once
// Reading back a screenshot of the real program, on every system: its size and a few pixels.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <array>
#include <cstdlib>
#include <cstddef>
#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/files.hpp"

namespace quiravel {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgba;
  std::array<unsigned char, 3> at(int x, int y) const {
    const auto i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
  }
};

inline Picture load_png(const std::filesystem::path& path) {
  Picture p;
  const auto bytes = read_whole_file(path);
  if (!bytes) return p;
  int n = 0;
  unsigned char* px = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(bytes->data()),
                                            static_cast<int>(bytes->size()), &p.width, &p.height, &n, 4);
  if (px == nullptr) return p;
  p.rgba.assign(px, px + static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 4);
  stbi_image_free(px);
  return p;
}

inline constexpr std::array<unsigned char, 3> navy{0x11, 0x24, 0x3B};
inline constexpr std::array<unsigned char, 3> page_background{0xEA, 0xEF, 0xF4};
inline constexpr std::array<unsigned char, 3> viewer_background{0x0B, 0x13, 0x1F};

struct ShotCase {
  const char* word;
  const char* language;
  const char* size;  // nullptr: the default 1280 x 800
  int width;
  int height;
  bool dialog = false;  // the page opens the confirm dialog over a dimmed window
};

// A colour seen through the dialogs' backdrop: black at alpha 100 over it.
inline std::array<unsigned char, 3> behind_backdrop(std::array<unsigned char, 3> c) {
  for (unsigned char& v : c) v = static_cast<unsigned char>(v * 155 / 255.0 + 0.5);
  return c;
}

// Each channel within one step of the other's (blending rounds either way).
// (Not named `near`: the Windows headers define that word away.)
inline bool colours_near(std::array<unsigned char, 3> a, std::array<unsigned char, 3> b) {
  for (std::size_t i = 0; i < 3; ++i) {
    if (std::abs(int{a[i]} - int{b[i]}) > 1) return false;
  }
  return true;
}

// The picture at `png` has the case's size, the navigation panel's navy at its bottom left and
// the page's background inside the page's margin; the slideshow covers the whole window.
inline void expect_screenshot_of(const std::filesystem::path& png, const ShotCase& c) {
  const Picture p = load_png(png);
  ASSERT_EQ(p.width, c.width);
  ASSERT_EQ(p.height, c.height);
  const bool slideshow = std::string_view(c.word) == "presentazione";
  const auto seen = [&](std::array<unsigned char, 3> colour) { return c.dialog ? behind_backdrop(colour) : colour; };
  EXPECT_TRUE(colours_near(p.at(5, p.height - 5), seen(slideshow ? viewer_background : navy)));
  EXPECT_TRUE(colours_near(p.at(226 + 8, p.height - 8), seen(slideshow ? viewer_background : page_background)));
}

}  // namespace quiravel
