#pragma once
// The program's one palette. Colours are opaque RGB written as 0xRRGGBB; `rgb` turns them into
// the packed form the draw lists take. Pages quote these names instead of repeating values.

#include <cstdint>

#include <imgui.h>

namespace quiravel {

// Packed ABGR as ImGui stores it (the same layout as IM_COL32).
constexpr ImU32 rgb(std::uint32_t hex, std::uint8_t alpha = 255) noexcept {
  const std::uint32_t r = (hex >> 16) & 0xFFu;
  const std::uint32_t g = (hex >> 8) & 0xFFu;
  const std::uint32_t b = hex & 0xFFu;
  return (std::uint32_t{alpha} << 24) | (b << 16) | (g << 8) | r;
}

// The same colour with another opacity.
constexpr ImU32 with_alpha(ImU32 colour, std::uint8_t alpha) noexcept {
  return (colour & 0x00FFFFFFu) | (std::uint32_t{alpha} << 24);
}

ImVec4 to_vec4(ImU32 colour) noexcept;

namespace palette {
// Theme colours.
inline constexpr ImU32 text = rgb(0x16273C);            // all text without a colour of its own
inline constexpr ImU32 accent = rgb(0x1B5FAA);          // links, hovered outlines, selection outline
inline constexpr ImU32 selection = rgb(0xDAE7F5);       // selection fill, hovered or pressed button
inline constexpr ImU32 panel = rgb(0xEAEFF4);           // page area
inline constexpr ImU32 window = rgb(0xFBFCFD);          // windows, pop-ups, section frames
inline constexpr ImU32 stroke = rgb(0xD3DCE5);          // window outlines, separators
inline constexpr ImU32 white = rgb(0xFFFFFF);           // text fields, idle buttons
inline constexpr ImU32 widget_fill = rgb(0xE1E7ED);     // idle check boxes, rails
inline constexpr ImU32 widget_outline = rgb(0xB4C1CE);  // idle widget outline
inline constexpr ImU32 widget_hover = rgb(0xDFE8F1);    // hovered check boxes, rails

// Colours of the widgets, the navigation panel and the pages.
inline constexpr ImU32 muted = rgb(0x55667A);           // hints, subtitles, secondary labels
inline constexpr ImU32 navy = rgb(0x11243B);            // navigation panel, selected tab chip
inline constexpr ImU32 nav_row = rgb(0x1D3756);         // navigation row selected or hovered
inline constexpr ImU32 nav_secondary = rgb(0xA9C0D8);   // secondary text on the navigation panel
inline constexpr ImU32 orange = rgb(0xB84A0E);          // to check, differs
inline constexpr ImU32 orange_fill = rgb(0xFBE6D6);
inline constexpr ImU32 green = rgb(0x1F744B);           // matches, confirmed
inline constexpr ImU32 green_fill = rgb(0xD9EEE2);
inline constexpr ImU32 error_text = rgb(0xB02A2A);
inline constexpr ImU32 checkbox_outline = rgb(0x8C9DAF);  // idle, unticked check box
inline constexpr ImU32 airmail_red = rgb(0xC53B36);
inline constexpr ImU32 stamp_mode = rgb(0xB9CCE2);      // mode text on the preview's stamp
inline constexpr ImU32 primary_hover = rgb(0x154E8E);   // primary button while hovered
inline constexpr ImU32 modal_backdrop = rgb(0x000000, 100);
}  // namespace palette

}  // namespace quiravel
