#pragma once
// The placeholder card drawn from a contact's data where no card image can be shown, and the
// airmail band it borrows from envelopes.

#include <string>
#include <string_view>

#include <imgui.h>

#include "model/records.hpp"

namespace quiravel {

// Slanted stripes red, white, blue, white, clipped to the rectangle.
void paint_airmail_band(ImDrawList& painter, ImVec2 min, ImVec2 max);

// The sizes of a preview of width `width`, without drawing it.
struct CardPreviewLayout {
  float scale;     // width / 330 within 0.4 .. 4
  float rounding;  // 4 x scale, whole points, at most 255
  bool small;      // scale below 0.8: date line only, no columns
};
CardPreviewLayout card_preview_layout(float width) noexcept;

// The call sign's size: 34 x scale below 9 bytes, else 22 x scale.
float card_preview_call_size(std::string_view call, float scale) noexcept;

// The message line: its first 46 characters, and "…" when it has more.
std::string card_preview_message(std::string_view msg);

// Paints the placeholder card into (min, max): call, locator, stamp with band and mode, and in
// the full layout the recipient, date, time, report and message.
void paint_card_preview(ImDrawList& painter, ImVec2 min, ImVec2 max, const Qso& qso, std::string_view recipient);

}  // namespace quiravel
