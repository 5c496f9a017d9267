#pragma once
// The common widgets of every page: buttons, chips, badges, check boxes, section frames, the
// page header and the search box. Italian text arguments are translated by the widget itself
// (callers pass the literal) unless a parameter says "shown" (already translated). Every widget
// records itself in the widget registry while it is in view. A widget's ImGui id comes from its
// text (or its name): two widgets with the same text need their own PushID scopes.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <imgui.h>

#include "widgets/layout.hpp"
#include "widgets/palette.hpp"
#include "widgets/registry.hpp"
#include "widgets/text.hpp"

namespace quiravel {

// What a widget did this frame.
struct Response {
  ImGuiID id = 0;
  ImVec2 min{};
  ImVec2 max{};
  bool enabled = true;
  bool clicked = false;
  bool hovered = false;  // also while disabled
  bool focused = false;  // holds the keyboard focus
  bool changed = false;  // the bound value changed
};

// Shows tr(italian) as the hover text of `r` while the pointer is over it, enabled or not, and
// records it. `hover_text_shown` takes a text that is already translated (made with trf).
const Response& hover_text(const Response& r, std::string_view italian);
const Response& hover_text_shown(const Response& r, std::string_view shown);

// The program's accent push button: fills #1B5FAA, #154E8E hovered, #11243B pressed, no
// outline, `shown` in white in `semi` at 14.5; disabled buttons are faded and cannot be
// clicked. The style changes stay inside the button.
Response primary_button(bool enabled, std::string_view shown);

// A self-drawn area of `size` at the cursor that reacts to clicks and can take the keyboard
// focus; the caller paints it. Recorded as `kind` with `label_shown` (and `checked`); the
// pointer is a pointing hand over it. `id` is its ImGui id text.
Response clickable_area(std::string_view id, ImVec2 size, WidgetKind kind, std::string_view label_shown,
                        std::optional<bool> checked = std::nullopt);

// A plain button with the theme's look and outlines; `shown` is already translated.
Response button(std::string_view shown, bool enabled = true);

// tr(italian) as a link: 13.5, #1B5FAA, pointing hand; no frame.
Response link_button(std::string_view italian);

// A filter pill: tr(label), and two spaces and the count when a count is given; size 13.
Response chip(bool selected, std::string_view italian, std::optional<std::uint64_t> count = std::nullopt);
// The same pill with a text that is shown as it stands (a band, a mode, a country name).
Response chip_shown(bool selected, std::string_view shown, std::optional<std::uint64_t> count = std::nullopt);
// The larger group pill: tr(label), two spaces and the count; size 13.5.
Response tab_chip(bool selected, std::string_view italian, std::uint64_t count);
// A small coloured tag: tr(text) in `semi` 12; reacts to hovering only.
Response badge(std::string_view italian, ImU32 text_colour, ImU32 fill);
// The same with a text that is already translated (a label made with trf).
Response badge_shown(std::string_view shown, ImU32 text_colour, ImU32 fill);
// `badge_shown` no wider than `max_width`: a longer text is cut with "…" and shown whole as the
// hover text (a table cell narrower than the longest translation).
Response fitted_badge_shown(std::string_view shown, ImU32 text_colour, ImU32 fill, float max_width);

// `label` no wider than `max_width`: a longer text is cut with "…" and shown whole as a tooltip
// while the pointer is over it.
void fitted_label(std::string_view shown, const TextLook& look, float max_width);

// The program's check box. tr(label) is shown (may be empty: a 22 x 26 box alone) and tr(name)
// is the accessible name; a click flips `value` and marks the response changed.
Response checkbox(bool& value, std::string_view italian_label, std::string_view italian_name);
// The same with a label and a name that are shown as given (a row's match key as its name).
Response checkbox_shown(bool& value, std::string_view shown_label, std::string_view shown_name);

// The pixel sizes of the self-drawn widgets, for laying them out before drawing them.
ImVec2 chip_size(std::string_view italian, std::optional<std::uint64_t> count = std::nullopt);
ImVec2 chip_shown_size(std::string_view shown, std::optional<std::uint64_t> count = std::nullopt);
ImVec2 tab_chip_size(std::string_view italian, std::uint64_t count);
ImVec2 badge_size(std::string_view italian);
ImVec2 badge_shown_size(std::string_view shown);
ImVec2 checkbox_size(std::string_view italian_label, float available_width);
ImVec2 button_size(std::string_view shown);          // plain button
ImVec2 primary_button_size(std::string_view shown);

// A titled section of a page: fill #FBFCFD, outline 1.0 #D3DCE5, radius 8, margin 16, the
// whole available width; the title tr(title) in `semi` 17 when not empty, then `content`; then
// 6 points of space.
void section_frame(std::string_view italian_title, const std::function<void()>& content);

// The right part of a page header: laid out from the right edge of the header row; `wide`
// says whether the row is wider than 560 points (room for a status text).
using HeaderRightBlock = std::function<void(RightToLeftRow& row, bool wide)>;

// The header row of a page: tr(title) in the heading style over tr(subtitle) muted, 2 points
// apart, at the left, the subtitle wrapped when the right block leaves it too little room;
// `right_block` from the right edge; the row at least 30 high; then 6 points of space.
void page_header(std::string_view italian_title, std::string_view italian_subtitle, const HeaderRightBlock& right_block);

// The search box of the list toolbars, bound to `search`: hint tr("Cerca nominativo, banda…")
// in #55667A, width 180, margins 8 and 6; Ctrl+F in this frame gives it the keyboard focus.
Response draw_search_box(std::string& search);
// The search box at the right end of the current toolbar row, vertically centred.
Response search_field(std::string& search);

// A single-line text field bound to `value` (`id` is its hidden ImGui label and registry name).
struct TextFieldOptions {
  float width = 280.0f;
  bool password = false;
  std::string_view hint_shown{};
  std::size_t max_chars = 0;  // 0: no limit; else typing past it is cut (in characters)
  ImVec2 margins{8.0f, 6.0f};
};
Response text_field(std::string_view id, std::string& value, const TextFieldOptions& options = {});
// `label_shown` (already translated) followed by the caller's field, drawn at width 280 with
// margins 8 and 6; returns the field's response.
Response labeled_text_field(std::string_view label_shown, const std::function<Response()>& field);

// --- form controls of the settings page --------------------------------------------------

// A whole-number slider of the given width: a rail #E1E7ED filled #1B5FAA up to the handle,
// then the value and `suffix_shown` (" s"). `id` is its registry name.
Response slider_int(std::string_view id, int& value, int min, int max, std::string_view suffix_shown, float width);

// A whole-number field changed by dragging (`speed` per point) or typing, kept within
// min..max, followed by `suffix_shown` when not empty.
Response drag_int(std::string_view id, int& value, int min, int max, float speed, std::string_view suffix_shown = {});

// A combo box of the given width showing `preview_shown`; `entries` runs while it is open and
// adds `combo_entry`s. Returns the box's response (`changed` when an entry was chosen).
Response combo(std::string_view id, std::string_view preview_shown, float width, const std::function<void()>& entries);
// One entry of an open combo box; true when chosen this frame.
bool combo_entry(std::string_view shown, bool selected);

}  // namespace quiravel
