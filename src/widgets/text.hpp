#pragma once
// Drawing text at any family and size, and the text widgets of the pages. Texts drawn here are
// never format strings. `label`, `wrapped_label` and `paint_text` draw what they are given;
// `muted_label`, `hint_label` and `note_box` translate their Italian text themselves.

#include <string>
#include <string_view>

#include <imgui.h>

#include "i18n/tr.hpp"
#include "widgets/palette.hpp"
#include "widgets/theme.hpp"

namespace quiravel {

struct TextLook {
  FontFamily family = FontFamily::Proportional;
  float size = 14.5f;
  ImU32 colour = palette::text;
};

inline constexpr TextLook muted_look{FontFamily::Proportional, 14.5f, palette::muted};

// The most characters one text item draws. ImGui lays a text out as four vertices per
// character, numbered with 16 bits, after reserving room for every byte at once: some 16,000
// characters in one item, or a window holding a few such items, abort the frame, and a text of
// a gigabyte overflows the reservation. The functions below draw and measure a longer text cut
// with "…", so no stored text, from an old or hostile file, can abort a frame.
inline constexpr std::size_t max_drawn_chars = 3000;

// `shown` as the functions below draw it: whole, or its first characters and "…".
std::string drawable_text(std::string_view shown);

// Size of `shown` laid out in `look`, wrapped at `wrap_width` when it is positive.
ImVec2 text_size(std::string_view shown, const TextLook& look, float wrap_width = 0.0f);

// Paints `shown` with its top-left corner at `pos`, wrapped when `wrap_width` is positive.
void paint_text(ImDrawList& painter, ImVec2 pos, std::string_view shown, const TextLook& look,
                float wrap_width = 0.0f);
// Paints `shown` centred on `centre`.
void paint_text_centred(ImDrawList& painter, ImVec2 centre, std::string_view shown, const TextLook& look);

// Draws `shown` at the cursor as one item and returns its rectangle's size.
ImVec2 label(std::string_view shown, const TextLook& look = {});
// The same, wrapped at `wrap_width`, or at the available width when it is not positive.
ImVec2 wrapped_label(std::string_view shown, const TextLook& look = {}, float wrap_width = 0.0f);

// `shown` cut with "…" so that it fits `max_width` (on a character boundary; the whole text
// when it fits).
std::string fit_to_width(std::string_view shown, const TextLook& look, float max_width);

// tr(italian) in the muted colour #55667A, body style unless a size is given.
void muted_label(std::string_view italian, float size = 14.5f);
// The template translated, then filled (trf), in the muted colour.
template <class... Args>
void muted_labelf(std::string_view italian_template, const Args&... args) {
  label(trf(italian_template, args...), muted_look);
}

// tr(italian) in #55667A in the small style, wrapped at the available width.
void hint_label(std::string_view italian);

// tr(italian) at 14 in `text_colour`, wrapped, in a frame of the whole available width filled
// with `fill` (radius 6, margins 12 left and right, 9 top and bottom, no outline).
void note_box(std::string_view italian, ImU32 text_colour, ImU32 fill);
// The same with a text that is already translated (a sentence made with trf).
void note_box_shown(std::string_view shown, ImU32 text_colour, ImU32 fill);

}  // namespace quiravel
