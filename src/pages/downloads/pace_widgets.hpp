#pragma once
// How the card-image downloads keep to eQSL's pace, shown small on the navigation panel and
// large on the download page: a one-line state text, the use of the current batch, and a strip
// of the last minute of image requests with the wait that follows the latest one. They only
// read the shared state. The decisions (texts, figures, the strip's shapes) are pure functions
// of the state, `now` and the local hour; the drawing functions only paint them.

#include <cstdint>
#include <string>
#include <vector>

#include <imgui.h>

#include "core/shared_state.hpp"
#include "widgets/theme.hpp"

namespace quiravel {

// The demo runs, or the active account exists and its password is in memory.
bool usable_account(const CoreState& core) noexcept;

// The gap between two image requests as the pacing applies it: `gap_secs`, at least 11, and at
// least 30 while the slower pace after an overload notice lasts.
std::uint32_t effective_gap(const Rules& rules, const Pacer& pacer, Instant now) noexcept;

// The state text, translated; `active` while an image is being fetched or may be fetched next.
struct PaceStatus {
  std::string text;
  bool active = false;
  friend bool operator==(const PaceStatus&, const PaceStatus&) = default;
};
PaceStatus pace_status_text(const CoreState& core, Instant now, unsigned local_hour);
// The same at the local hour of the state's clocks.
PaceStatus pace_status_text(Locked& core, Instant now);

// The batch line: requests in the current batch window (at most `batch`), its text
// "37 di 200 nelle ultime 3 ore" and how much of the bar is filled.
struct BatchUsage {
  std::uint32_t used = 0;
  std::string text;
  float fraction = 0.0f;  // used / batch
  bool full = false;      // used reached the batch
};
BatchUsage batch_usage(const CoreState& core, Instant now);
// The period of the batch window: "nell'ultima ora" or "nelle ultime {} ore", translated.
std::string batch_period_text(const Rules& rules);

// The batch line in 12.5 over a 6-high bar of the available width, in the navigation panel's
// dark colours, or in the page's light ones.
void draw_batch_usage(const CoreState& core, Instant now, bool dark = true);

// One shape of the request strip, in screen points. Lines run from `a` to `b` `width` wide;
// rectangles fill `a`..`b`; circles are filled, centred at `a` with radius `width`; texts are
// placed by `anchor` at `a`.
enum class ShapeKind : std::uint8_t { Line, Rect, Circle, Text };
enum class TextAnchor : std::uint8_t { TopLeft, TopCentre, BottomCentre };
struct TimelineShape {
  ShapeKind kind = ShapeKind::Line;
  ImVec2 a{};
  ImVec2 b{};
  float width = 0.0f;
  ImU32 colour = 0;
  std::string text;  // translated
  FontFamily family = FontFamily::Proportional;
  float size = 0.0f;
  TextAnchor anchor = TextAnchor::TopLeft;
};

// The strip painted into `min`..`max`, in painting order, and the rectangle painting is clipped
// to. `large` is the download page's form, else the navigation panel's.
struct TimelineShapes {
  ImVec2 clip_min{};
  ImVec2 clip_max{};
  std::vector<TimelineShape> shapes;
};
TimelineShapes request_timeline_shapes(ImVec2 min, ImVec2 max, const CoreState& core, Instant now,
                                       unsigned local_hour, bool large);

// Paints the strip with `painter`; adds nothing to the layout.
void paint_timeline_shapes(ImDrawList& painter, const TimelineShapes& shapes);
void draw_request_timeline(ImDrawList& painter, ImVec2 min, ImVec2 max, Locked& core, Instant now, bool large);

}  // namespace quiravel
