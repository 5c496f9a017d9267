#pragma once
// The window's content scale: how many pixels a point takes on the monitor the window is on
// (1.5 at 150 %). Frames lay out in points; fonts are baked at points x scale pixels and the
// renderer draws points at that many pixels each, so a window looks the same size on every
// monitor and stays sharp.

#include <optional>
#include <string_view>

namespace quiravel {

// The scale a test run asks for instead of the monitor's: QUIRAVEL_TEST_SCALE (from 0.5 to 4)
// in test builds; always none in a release build.
std::optional<float> forced_content_scale();

// A scale read from the system, or 1 when it is no usable number.
float usable_content_scale(float scale) noexcept;

// A scale from a text: a number from 0.5 to 4, else none.
std::optional<float> parse_content_scale(std::string_view text) noexcept;

// Where a window's frames lay out, from its size in screen units (what the system positions
// windows and the pointer in), its framebuffer in pixels and its content scale.
struct PointSpace {
  float width = 0;   // the display in points
  float height = 0;
  float points_per_unit_x = 1;  // a pointer position in screen units times this is in points
  float points_per_unit_y = 1;
};
PointSpace point_space(int window_width, int window_height, int pixels_width, int pixels_height, float scale) noexcept;

}  // namespace quiravel
