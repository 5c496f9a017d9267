/*
 * Checks a content scale, from the system or from text, against the range 0.5 to 4 and uses it to
 * turn a window's pixel size into points.
 */
#include "shell/content_scale.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace quiravel {

float usable_content_scale(float scale) noexcept {
  return std::isfinite(scale) && scale >= 0.5f && scale <= 4.0f ? scale : 1.0f;
}

std::optional<float> parse_content_scale(std::string_view text) noexcept {
  float value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars also reads "nan", which would pass both range comparisons below.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  if (value < 0.5f || value > 4.0f) return std::nullopt;
  return value;
}

std::optional<float> forced_content_scale() {
#ifdef QUIRAVEL_TEST_HOOKS
  const char* text = std::getenv("QUIRAVEL_TEST_SCALE");  // NOLINT(concurrency-mt-unsafe): read at start
  if (text != nullptr) return parse_content_scale(text);
#endif
  return std::nullopt;
}

PointSpace point_space(int window_width, int window_height, int pixels_width, int pixels_height, float scale) noexcept {
  PointSpace p;
  // No size yet gives zero points and factors of 1, and no division by zero.
  if (window_width <= 0 || window_height <= 0 || pixels_width <= 0 || pixels_height <= 0) return p;
  scale = usable_content_scale(scale);
  // 1920 pixels at scale 1.5 give 1280 points; if the window is also 1920 units wide, a unit is
  // 0.67 points.
  p.width = static_cast<float>(pixels_width) / scale;
  p.height = static_cast<float>(pixels_height) / scale;
  // Screen units are pixels on Windows and X11, points where the system scales itself.
  p.points_per_unit_x = p.width / static_cast<float>(window_width);
  p.points_per_unit_y = p.height / static_cast<float>(window_height);
  return p;
}

}  // namespace quiravel
