// Where the frames lay out from a window's screen units, pixels and content scale, and the
// forced scale of test runs.
#include <gtest/gtest.h>

#include "shell/content_scale.hpp"

namespace quiravel {
namespace {

TEST(ContentScale, PointsFromScreenUnitsPixelsAndScale) {
  const struct {
    const char* what;
    int window_w, window_h, pixels_w, pixels_h;
    float scale;
    PointSpace expected;
  } cases[] = {
      // Windows and X11: screen units are pixels.
      {"100 %", 1280, 800, 1280, 800, 1.0f, {1280, 800, 1, 1}},
      {"150 %", 1920, 1200, 1920, 1200, 1.5f, {1280, 800, 1.0f / 1.5f, 1.0f / 1.5f}},
      {"200 %", 2560, 1600, 2560, 1600, 2.0f, {1280, 800, 0.5f, 0.5f}},
      // Where the system scales windows itself, screen units are points already.
      {"scaled by the system", 1280, 800, 2560, 1600, 2.0f, {1280, 800, 1, 1}},
      {"no usable scale", 1280, 800, 1280, 800, 0.0f, {1280, 800, 1, 1}},
      {"minimised", 0, 0, 0, 0, 2.0f, {0, 0, 1, 1}},
  };
  for (const auto& c : cases) {
    const PointSpace p = point_space(c.window_w, c.window_h, c.pixels_w, c.pixels_h, c.scale);
    EXPECT_FLOAT_EQ(p.width, c.expected.width) << c.what;
    EXPECT_FLOAT_EQ(p.height, c.expected.height) << c.what;
    EXPECT_FLOAT_EQ(p.points_per_unit_x, c.expected.points_per_unit_x) << c.what;
    EXPECT_FLOAT_EQ(p.points_per_unit_y, c.expected.points_per_unit_y) << c.what;
  }
}

TEST(ContentScale, ForcedScaleIsANumberFromHalfToFour) {
  EXPECT_EQ(parse_content_scale("1.5"), 1.5f);
  EXPECT_EQ(parse_content_scale("2"), 2.0f);
  EXPECT_EQ(parse_content_scale("0.5"), 0.5f);
  for (const char* bad : {"", "0.4", "4.5", "1.5x", " 2", "due", "nan", "inf"}) {
    EXPECT_FALSE(parse_content_scale(bad)) << bad;
  }
}

}  // namespace
}  // namespace quiravel
