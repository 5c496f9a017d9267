/*
 * Measures and draws text through one path: a text is cut when too long, prepared for wrapping,
 * given a font by `font_for_text`, then measured or painted. `text_size` and `paint_text` both
 * start from `laid_out`, so a measured size matches what is painted with the same look and wrap
 * width. The label functions add layout on top: they reserve the measured rectangle as an ImGui
 * item and paint into it.
 */
#include "widgets/text.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>

#include "model/text.hpp"
#include "widgets/format.hpp"
#include "widgets/layout.hpp"

namespace quiravel {
namespace {

// A view need not end in a zero, so ImGui is given both ends of the text.
const char* begin_of(std::string_view s) { return s.data(); }
const char* end_of(std::string_view s) { return s.data() + s.size(); }

// `shown`, or its cut form kept in `cut` when it is too long to draw.
std::string_view drawable(std::string_view shown, std::string& cut) {
  if (shown.size() <= max_drawn_chars) return shown;  // never more characters than bytes
  // The returned view points into `cut`, so the caller's string must outlive it.
  cut = bounded_text(shown, max_drawn_chars);
  return cut;
}

// `whole` as it is measured and drawn, kept in `kept` when it differs: cut when too long, and
// when wrapped, a number bound to the word after it, so that a line never ends on a number
// whose unit starts the next line.
std::string_view laid_out(std::string_view whole, float wrap_width, std::string& kept) {
  const std::string_view shown = drawable(whole, kept);
  if (wrap_width <= 0.0f || shown.empty()) return shown;
  kept = keep_numbers_with_next_word(shown);
  return kept;
}

}  // namespace

std::string drawable_text(std::string_view shown) {
  std::string cut;
  return std::string(drawable(shown, cut));
}

ImVec2 text_size(std::string_view whole, const TextLook& look, float wrap_width) {
  std::string kept;
  const std::string_view shown = laid_out(whole, wrap_width, kept);
  // An empty text still has the height of one line, so a blank label keeps its row.
  if (shown.empty()) return {0.0f, look.size};
  ImFont* font = font_for_text(look.family, look.size, shown);
  ImVec2 size = font->CalcTextSizeA(look.size, FLT_MAX, wrap_width > 0.0f ? wrap_width : 0.0f, begin_of(shown),
                                    end_of(shown));
  // Rounds a fractional width up: 40.2 becomes 41, while 40.0 stays 40.
  size.x = std::floor(size.x + 0.99999f);  // as ImGui rounds its own text sizes
  return size;
}

void paint_text(ImDrawList& painter, ImVec2 pos, std::string_view whole, const TextLook& look, float wrap_width) {
  std::string kept;
  const std::string_view shown = laid_out(whole, wrap_width, kept);
  if (shown.empty()) return;
  // GetColorU32 multiplies in the style's alpha, so text fades together with disabled widgets.
  painter.AddText(font_for_text(look.family, look.size, shown), look.size, pos, ImGui::GetColorU32(look.colour),
                  begin_of(shown), end_of(shown), wrap_width > 0.0f ? wrap_width : 0.0f);
}

void paint_text_centred(ImDrawList& painter, ImVec2 centre, std::string_view shown, const TextLook& look) {
  const ImVec2 size = text_size(shown, look);
  paint_text(painter, {centre.x - size.x * 0.5f, centre.y - size.y * 0.5f}, shown, look);
}

namespace {

ImVec2 text_item(std::string_view shown, const TextLook& look, float wrap_width) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ImVec2 size = text_size(shown, look, wrap_width);
  // Read before ItemSize, which moves the cursor past the item.
  const ImVec2 pos = window->DC.CursorPos;
  const ImRect bb(pos, {pos.x + size.x, pos.y + size.y});
  ImGui::ItemSize(size);
  // ItemAdd is false for a clipped item: painting is skipped, but the space stays reserved and the
  // size is still returned. The id 0 makes the item non-interactive.
  if (ImGui::ItemAdd(bb, 0)) paint_text(*window->DrawList, pos, shown, look, wrap_width);
  return size;
}

}  // namespace

ImVec2 label(std::string_view shown, const TextLook& look) { return text_item(shown, look, 0.0f); }

ImVec2 wrapped_label(std::string_view shown, const TextLook& look, float wrap_width) {
  // At least 1, because a width of zero or less would turn wrapping off in `text_size` and
  // `paint_text`.
  if (wrap_width <= 0.0f) wrap_width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  return text_item(shown, look, wrap_width);
}

std::string fit_to_width(std::string_view whole, const TextLook& look, float max_width) {
  std::string cut;
  const std::string_view shown = drawable(whole, cut);
  if (text_size(shown, look).x <= max_width) return std::string(shown);
  ImFont* font = font_for_text(look.family, look.size, shown);
  // Glyph advances are in the units of the baked size, so they are scaled to the size asked for.
  const float scale = look.size / font->FontSize;
  const float ellipsis_width = text_size(ellipsis, look).x;
  float width = 0.0f;
  std::size_t pos = 0;
  std::size_t fits = 0;
  while (pos < shown.size()) {
    const char32_t cp = next_code_point(shown, pos);
    width += font->GetCharAdvance(static_cast<ImWchar>(cp <= 0xFFFF ? cp : 0xFFFD)) * scale;
    // Room for the ellipsis is set aside at each step: with `max_width` 100 and an ellipsis 12
    // wide, characters are kept up to a width of 88. If not even the first fits, the result is the
    // ellipsis alone, whatever its width.
    if (width + ellipsis_width > max_width) break;
    // `pos` is already past the character just measured, so `fits` falls on a character boundary.
    fits = pos;
  }
  std::string out(shown.substr(0, fits));
  out += ellipsis;
  return out;
}

void muted_label(std::string_view italian, float size) {
  label(tr(italian), {FontFamily::Proportional, size, palette::muted});
}

void hint_label(std::string_view italian) {
  wrapped_label(tr(italian), {FontFamily::Proportional, text_style_face(TextStyle::Small).size, palette::muted});
}

void note_box(std::string_view italian, ImU32 text_colour, ImU32 fill) { note_box_shown(tr(italian), text_colour, fill); }

void note_box_shown(std::string_view shown, ImU32 text_colour, ImU32 fill) {
  // The label is laid out while `frame` is alive, and wraps at the width available there.
  ContentFrame frame({.fill = fill, .stroke_width = 0.0f, .rounding = 6.0f, .inner = margins(12.0f, 9.0f)});
  wrapped_label(shown, {FontFamily::Proportional, 14.0f, text_colour});
}

}  // namespace quiravel
