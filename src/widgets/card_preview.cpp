/*
 * Paints a contact as a small postcard inside a given rectangle: striped bands at top and bottom,
 * the call and grid on the left, a stamp with band and mode on the right, and the details below.
 * card_preview_layout turns the card's width into one scale, and positions and text sizes are
 * multiples of it. Narrow cards get a single date line in place of the four columns and the
 * message.
 */
#include "widgets/card_preview.hpp"

#include <algorithm>
#include <cmath>

#include "i18n/tr.hpp"
#include "widgets/format.hpp"
#include "widgets/palette.hpp"
#include "widgets/text.hpp"

namespace quiravel {

// Draws slanted stripes 12 pixels wide, their top edge shifted right by the band's height, and
// lets the clip rectangle trim the ends.
void paint_airmail_band(ImDrawList& painter, ImVec2 min, ImVec2 max) {
  constexpr ImU32 colours[4] = {palette::airmail_red, palette::window, palette::accent, palette::window};
  const float h = max.y - min.y;
  // Leaving before the clip rectangle is pushed keeps pushes and pops paired.
  if (h <= 0.0f || max.x <= min.x) return;
  painter.PushClipRect(min, max, true);
  std::size_t i = 0;
  // Starts one band height to the left so that the slant leaves no bare corner: with min.x 0 and
  // height 7, the first stripe runs from 0 to 12 at the top and from -7 to 5 at the bottom.
  for (float x = min.x - h; x < max.x; x += 12.0f, ++i) {
    painter.AddQuadFilled({x + h, min.y}, {x + h + 12.0f, min.y}, {x + 12.0f, max.y}, {x, max.y},
                          ImGui::GetColorU32(colours[i % 4]));
  }
  painter.PopClipRect();
}

// A card 330 wide has scale 1. One 165 wide gets 0.5, a corner radius of 2 and the small form,
// which applies below a width of 264.
CardPreviewLayout card_preview_layout(float width) noexcept {
  const float s = std::clamp(width / 330.0f, 0.4f, 4.0f);
  return {s, std::min(std::round(4.0f * s), 255.0f), s < 0.8f};
}

// Calls of nine bytes or more take the smaller size: at scale 0.5 the sizes are 17 and 11.
float card_preview_call_size(std::string_view call, float scale) noexcept {
  return (call.size() < 9 ? 34.0f : 22.0f) * scale;
}

std::string card_preview_message(std::string_view msg) { return cut_chars(msg, 46); }

void paint_card_preview(ImDrawList& painter, ImVec2 min, ImVec2 max, const Qso& qso, std::string_view recipient) {
  const float L = min.x, T = min.y, R = max.x, B = max.y;
  const CardPreviewLayout layout = card_preview_layout(R - L);
  const float s = layout.scale;
  // GetColorU32 applies the current style's alpha, so the card fades along with the window around
  // it.
  const auto colour = [](ImU32 c) { return ImGui::GetColorU32(c); };

  painter.PushClipRect(min, max, true);
  painter.AddRectFilled(min, max, colour(palette::white), layout.rounding);
  paint_airmail_band(painter, {L, T}, {R, T + 7.0f * s});
  paint_airmail_band(painter, {L, B - 7.0f * s}, {R, B});
  painter.AddRect({L + 0.5f, T + 0.5f}, {R - 0.5f, B - 0.5f}, colour(palette::stroke), layout.rounding, 0, 1.0f);

  paint_text(painter, {L + 16.0f * s, T + 20.0f * s}, qso.call,
             {FontFamily::Num, card_preview_call_size(qso.call, s), palette::text});

  if (!qso.grid.empty()) {
    const std::string line = layout.small ? qso.grid : trf("Locatore {}", qso.grid);
    paint_text(painter, {L + 17.0f * s, T + 60.0f * s}, line,
               {FontFamily::Proportional, std::max(13.0f * s, 10.0f), palette::muted});
  }

  const float stamp = 56.0f * s;
  // 72 units in with a side of 56 leaves a right margin of 16, the same as the call's margin on
  // the left.
  const ImVec2 stamp_min{R - 72.0f * s, T + 20.0f * s};
  const ImVec2 stamp_max{stamp_min.x + stamp, stamp_min.y + stamp};
  painter.AddRectFilled(stamp_min, stamp_max, colour(palette::navy), std::round(2.0f * s));
  const ImVec2 stamp_centre{(stamp_min.x + stamp_max.x) * 0.5f, (stamp_min.y + stamp_max.y) * 0.5f};
  paint_text_centred(painter, {stamp_centre.x, stamp_centre.y - 7.0f * s}, qso.band,
                     {FontFamily::Num, 18.0f * s, palette::white});
  // The submode, when there is one, is shown instead of the mode.
  const std::string& mode = qso.submode.empty() ? qso.mode : qso.submode;
  paint_text_centred(painter, {stamp_centre.x, stamp_centre.y + 13.0f * s}, mode,
                     {FontFamily::Num, 12.5f * s, palette::stamp_mode});

  if (layout.small) {
    const std::string when = format_day(qso.when) + "  " + format_hour_minute(qso.when);
    const TextLook look{FontFamily::Num, std::max(14.0f * s, 10.5f), palette::text};
    // Taking off the text's height puts its bottom edge, not its top, 30 units above the card's
    // lower edge.
    paint_text(painter, {L + 16.0f * s, B - 30.0f * s - text_size(when, look).y}, when, look);
  } else {
    const float Y = B - 82.0f * s;
    // The columns share the width inside two margins of 16. At width 330 that is 298, so they
    // start at about 16, 105, 207 and 266, and the last gets the remaining 16 percent.
    const float Wi = (R - L) - 32.0f * s;
    const float x1 = L + 16.0f * s;
    const float x2 = x1 + 0.3f * Wi;
    const float x3 = x2 + 0.34f * Wi;
    const float x4 = x3 + 0.2f * Wi;
    const TextLook label_look{FontFamily::Semi, 10.5f * s, palette::muted};
    paint_text(painter, {x1, Y}, tr("A"), label_look);
    paint_text(painter, {x2, Y}, tr("DATA"), label_look);
    paint_text(painter, {x3, Y}, "UTC", label_look);
    paint_text(painter, {x4, Y}, "RST", label_look);
    const TextLook value_look{FontFamily::Num, 14.0f * s, palette::text};
    paint_text(painter, {x1, Y + 14.0f * s}, recipient, value_look);
    paint_text(painter, {x2, Y + 14.0f * s}, format_day(qso.when), value_look);
    paint_text(painter, {x3, Y + 14.0f * s}, format_hour_minute(qso.when), value_look);
    paint_text(painter, {x4, Y + 14.0f * s}, qso.rst_sent, value_look);
    painter.AddLine({x1, Y + 37.0f * s}, {R - 16.0f * s, Y + 37.0f * s}, colour(palette::stroke), std::max(s, 1.0f));
    paint_text(painter, {x1, Y + 45.0f * s}, card_preview_message(qso.msg),
               {FontFamily::Proportional, 13.0f * s, palette::text});
  }
  painter.PopClipRect();
}

}  // namespace quiravel
