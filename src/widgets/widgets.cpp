/*
 * Draws the window's widgets, some by hand on ImGui's draw list and some by wrapping ImGui's own
 * fields, and reports the visible ones to the widget registry. A hand-drawn widget first claims
 * its rectangle and state through `clickable_item`, is painted from that state, then recorded, and
 * its `Response` goes back to the caller. Functions taking Italian text translate it with `tr` and
 * share their drawing with those taking text ready to show. Wrapped fields are outlined, read and
 * recorded through ImGui's last-item data, so these steps must come before another item is
 * submitted. All of it works on the current ImGui context and window.
 */
#include "widgets/widgets.hpp"

#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>

#include "i18n/tr.hpp"
#include "widgets/format.hpp"
#include "widgets/key_events.hpp"
#include "widgets/registry.hpp"
#include "widgets/text.hpp"

namespace quiravel {
namespace {

// A self-drawn item that reacts to clicks: its rectangle, taken from the layout, and its state.
struct Clickable {
  // The part handed back to the caller; the rest serves painting and recording.
  Response r;
  ImRect bb;
  // False when ImGui clipped the item: it took its room in the layout but must be neither painted
  // nor recorded.
  bool visible = false;
  bool held = false;
  // Unlike `r.hovered`, false for a disabled item, so that one gets no hover colours.
  bool hovered_enabled = false;
};

// Claims `size` at the layout cursor and asks ImGui for the item's state. The id is hashed from
// `id_text` within the current id scope, so two items with the same text in one scope share an id
// unless the caller pushes another. With `can_click` false the item can be hovered but never
// clicked or held.
Clickable clickable_item(std::string_view id_text, ImVec2 size, bool can_click = true) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  Clickable c;
  c.r.id = window->GetID(id_text.data(), id_text.data() + id_text.size());
  // Read before `ItemSize`, which moves the cursor on to the next item.
  const ImVec2 pos = window->DC.CursorPos;
  c.bb = ImRect(pos, {pos.x + size.x, pos.y + size.y});
  c.r.min = c.bb.Min;
  c.r.max = c.bb.Max;
  ImGui::ItemSize(size);
  // `ItemSize` has already run, so a clipped item still takes its room and the content keeps its
  // height while scrolling.
  c.visible = ImGui::ItemAdd(c.bb, c.r.id);
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  // Set before the early return, so that `enabled` is right for a clipped item too.
  c.r.enabled = (g.CurrentItemFlags & ImGuiItemFlags_Disabled) == 0;
  if (!c.visible) return c;
  if (can_click) {
    c.r.clicked = ImGui::ButtonBehavior(c.bb, c.r.id, &c.hovered_enabled, &c.held);
    if (c.hovered_enabled) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  }
  // Disabled items count as hovered here, so their tooltips can still explain them. The call asks
  // about the last item, so no other item may be added before it.
  c.r.hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled);
  if (!can_click) c.hovered_enabled = c.r.hovered && c.r.enabled;
  // ImGui hides the navigation highlight while the mouse is in use, so the focus ring shows during
  // keyboard navigation and not after a click.
  c.r.focused = g.NavId == c.r.id && !g.NavDisableHighlight && c.r.enabled;
  return c;
}

// Adds a painted item to the registry; clipped ones are skipped. `checked` stays empty for widgets
// that have no on or off state.
void record(const Clickable& c, WidgetKind kind, std::string_view label, std::string_view name = {},
            std::optional<bool> checked = std::nullopt) {
  if (!c.visible) return;
  WidgetRecord rec;
  rec.kind = kind;
  rec.label = label;
  rec.name = name;
  rec.id = c.r.id;
  rec.min = c.r.min;
  rec.max = c.r.max;
  rec.enabled = c.r.enabled;
  rec.checked = checked;
  widget_registry().add(std::move(rec));
}

ImVec2 grow(ImVec2 v, float x, float y) { return {v.x + x, v.y + y}; }

// Strokes a ring `gap` outside `bb`. The rounding grows by the same gap so that the corners stay
// parallel: a gap of 2 around a rounding of 5 gives a ring rounded by 7. `GetColorU32` applies the
// style's alpha, which is what fades colours inside `BeginDisabled`.
void focus_ring(ImDrawList& painter, const ImRect& bb, float rounding, float gap, float width, ImU32 colour) {
  painter.AddRect({bb.Min.x - gap, bb.Min.y - gap}, {bb.Max.x + gap, bb.Max.y + gap}, ImGui::GetColorU32(colour),
                  rounding + gap, 0, width);
}

// Pulls the path in by half the line's width, because a stroke spreads to both sides of its path:
// a width of 1.2 moves it by 0.6, and nothing is drawn outside `bb`.
void outline_inside(ImDrawList& painter, const ImRect& bb, float rounding, float width, ImU32 colour) {
  const float h = width * 0.5f;
  painter.AddRect({bb.Min.x + h, bb.Min.y + h}, {bb.Max.x - h, bb.Max.y - h}, ImGui::GetColorU32(colour), rounding, 0,
                  width);
}

// Puts two spaces before the count: "Tutti" with 12 becomes "Tutti  12". A count of 0 is shown;
// only an absent one leaves the text alone.
std::string shown_with_count(std::string_view shown, std::optional<std::uint64_t> count) {
  std::string text(shown);
  if (count) {
    text += "  ";
    text += std::to_string(*count);
  }
  return text;
}

// Translates before the count is added, so the lookup sees the bare Italian text.
std::string with_count(std::string_view italian, std::optional<std::uint64_t> count) {
  return shown_with_count(tr(italian), count);
}

// In the looks of the two chips and the badge only the face and size matter: `pill` and
// `badge_shown` put in their own colour before drawing.
constexpr TextLook chip_look{FontFamily::Proportional, 13.0f, palette::text};
constexpr TextLook tab_chip_look{FontFamily::Proportional, 13.5f, palette::text};
constexpr TextLook badge_look{FontFamily::Semi, 12.0f, palette::text};
constexpr TextLook checkbox_look{FontFamily::Proportional, 14.5f, palette::text};
constexpr TextLook button_look{FontFamily::Proportional, 14.5f, palette::text};
constexpr TextLook primary_look{FontFamily::Semi, 14.5f, palette::white};
constexpr TextLook link_look{FontFamily::Proportional, 13.5f, palette::accent};

// Where the label starts, from the item's left edge. The box ends at 17.5 (centre 9, half width
// 8.5), which leaves 8.5 between them.
constexpr float checkbox_text_x = 26.0f;

// The width at which the label wraps: the room less the box's column and 2 to spare, but at least
// 40, so a very narrow column never asks for a zero or negative width. 200 gives 172; 50 gives 40.
float checkbox_wrap(float available_width) { return std::max(available_width - 28.0f, 40.0f); }

// The width follows the text, but the height comes from the font size, so buttons of one look are
// equally high whatever they say. With a padding of {10, 6}, a text 50 wide at 14.5 makes a button
// of 70 by 26.5.
ImVec2 framed_button_size(std::string_view shown, const TextLook& look) {
  const ImVec2 pad = ImGui::GetStyle().FramePadding;
  const ImVec2 t = text_size(shown, look);
  return {t.x + pad.x * 2.0f, look.size + pad.y * 2.0f};
}

// A push button drawn by hand, so that its text is never parsed for ImGui's "##" ids.
struct ButtonColours {
  ImU32 idle, hovered, pressed;
  // With an outline, focus is shown by lighting that line; without one, by a ring around the
  // button.
  bool outline;
};

// Shared by `button` and `primary_button`. The shown text is also the id, so two buttons with the
// same text in one window need different id scopes.
Response framed_button(std::string_view shown, const TextLook& look, const ButtonColours& colours, bool enabled,
                       WidgetKind kind) {
  // Has to enclose `clickable_item`, which reads the disabled flag and must get no click from a
  // disabled button.
  ImGui::BeginDisabled(!enabled);
  const Clickable c = clickable_item(shown, framed_button_size(shown, look));
  ImGui::EndDisabled();
  if (c.visible) {
    ImDrawList& painter = *ImGui::GetWindowDrawList();
    ImGui::BeginDisabled(!enabled);  // faded colours while disabled
    const float rounding = ImGui::GetStyle().FrameRounding;
    // Held comes first: it stays true while the mouse button is down even if the pointer has left
    // the button.
    const ImU32 fill = c.held ? colours.pressed : c.hovered_enabled ? colours.hovered : colours.idle;
    painter.AddRectFilled(c.bb.Min, c.bb.Max, ImGui::GetColorU32(fill), rounding);
    if (colours.outline) {
      const bool lit = c.hovered_enabled || c.held || c.r.focused;
      outline_inside(painter, c.bb, rounding, 1.0f, lit ? palette::accent : palette::widget_outline);
    } else if (c.r.focused) {
      focus_ring(painter, c.bb, rounding, 2.0f, 2.0f, palette::accent);
    }
    paint_text_centred(painter, c.bb.GetCenter(), shown, look);
    ImGui::EndDisabled();
  }
  record(c, kind, shown);
  return c.r;
}

}  // namespace

// Claims and records an area without drawing anything: the caller paints inside the returned
// rectangle. `id` is never shown; the registry gets `label_shown`.
Response clickable_area(std::string_view id, ImVec2 size, WidgetKind kind, std::string_view label_shown,
                        std::optional<bool> checked) {
  const Clickable c = clickable_item(id, size);
  record(c, kind, label_shown, {}, checked);
  return c.r;
}

const Response& hover_text(const Response& r, std::string_view italian) { return hover_text_shown(r, tr(italian)); }

namespace {

// Opens a wrapped tooltip for the item just hovered. The letters are noted because ImGui draws
// this text in its default font, past `font_for_text`. `TextUnformatted` keeps a "%" in the text
// from being read as a format.
void tooltip(std::string_view whole) {
  const std::string shown = drawable_text(whole);
  note_shown_text(shown);
  ImGui::BeginTooltip();
  // Wraps at 28 times the font size: 406 points at 14.5.
  ImGui::PushTextWrapPos(ImGui::GetFontSize() * 28.0f);
  const std::string kept = keep_numbers_with_next_word(shown);
  ImGui::TextUnformatted(kept.data(), kept.data() + kept.size());
  ImGui::PopTextWrapPos();
  ImGui::EndTooltip();
}

}  // namespace

// The registry is told the text on every call, hovered or not; the tooltip opens only under the
// pointer and never for an empty text. Returns `r` itself, so the call can be chained onto a
// widget.
const Response& hover_text_shown(const Response& r, std::string_view shown) {
  widget_registry().set_hover_text(r.id, shown);
  if (r.hovered && !shown.empty()) tooltip(shown);
  return r;
}

// Draws the text cut to `max_width` and offers the whole of it as a tooltip only if something was
// cut. The hover test asks about the label just drawn, so nothing may come between them.
void fitted_label(std::string_view shown, const TextLook& look, float max_width) {
  const std::string fitted = fit_to_width(shown, look, max_width);
  label(fitted, look);
  if (fitted != shown && ImGui::IsItemHovered()) tooltip(shown);
}

// Must use the look that `primary_button` draws with, so that a layout measured beforehand fits;
// the same holds for `button_size` and `button`.
ImVec2 primary_button_size(std::string_view shown) { return framed_button_size(shown, primary_look); }
ImVec2 button_size(std::string_view shown) { return framed_button_size(shown, button_look); }

Response primary_button(bool enabled, std::string_view shown) {
  return framed_button(shown, primary_look, {palette::accent, palette::primary_hover, palette::navy, false}, enabled,
                       WidgetKind::PrimaryButton);
}

// Takes its fills from the ImGui style, so it follows the theme's button colours, whereas
// `primary_button` uses fixed palette ones.
Response button(std::string_view shown, bool enabled) {
  const ImGuiStyle& style = ImGui::GetStyle();
  return framed_button(shown, button_look,
                       {ImGui::GetColorU32(style.Colors[ImGuiCol_Button]),
                        ImGui::GetColorU32(style.Colors[ImGuiCol_ButtonHovered]),
                        ImGui::GetColorU32(style.Colors[ImGuiCol_ButtonActive]), true},
                       enabled, WidgetKind::Button);
}

// The clickable rectangle is exactly the text's size, without padding, so the text is painted from
// its corner and not centred.
Response link_button(std::string_view italian) {
  const std::string_view shown = tr(italian);
  const Clickable c = clickable_item(shown, text_size(shown, link_look));
  if (c.visible) {
    ImDrawList& painter = *ImGui::GetWindowDrawList();
    paint_text(painter, c.bb.Min, shown, link_look);
    // The underline lies 1 above the bottom edge, within the item's own rectangle.
    if (c.hovered_enabled) {
      painter.AddLine({c.bb.Min.x, c.bb.Max.y - 1.0f}, {c.bb.Max.x, c.bb.Max.y - 1.0f},
                      ImGui::GetColorU32(link_look.colour), 1.0f);
    }
    if (c.r.focused) focus_ring(painter, c.bb, 2.0f, 2.0f, 1.5f, palette::accent);
  }
  record(c, WidgetKind::LinkButton, shown);
  return c.r;
}

namespace {

// The look of the two pills: `chip` and `tab_chip`.
struct PillStyle {
  TextLook look;
  float pad_x, pad_y;  // added to the text's size
  float rounding;
  ImU32 selected_fill, idle_fill;
  bool outline;  // 1.0 #D3DCE5 inside, when not selected
  // Differs from the selected fill, so the ring stands out on a selected pill: navy around an
  // accent chip, accent around a navy tab chip.
  ImU32 ring;    // focus ring
  WidgetKind kind;
};

constexpr PillStyle chip_style{chip_look, 16.0f, 8.0f, 5.0f, palette::accent, palette::white, true,
                               palette::navy, WidgetKind::Chip};
constexpr PillStyle tab_chip_style{tab_chip_look, 22.0f, 11.0f, 14.0f, palette::navy, palette::widget_fill, false,
                                   palette::accent, WidgetKind::TabChip};

// Draws either pill and reports clicks, but never changes the selection: `selected` is the
// caller's state, and the caller acts on `clicked`. It goes to the registry as the checked state.
Response pill(const PillStyle& style, bool selected, const std::string& text) {
  const Clickable c = clickable_item(text, grow(text_size(text, style.look), style.pad_x, style.pad_y));
  if (c.visible) {
    ImDrawList& painter = *ImGui::GetWindowDrawList();
    // Selected wins over hovered, so a selected pill looks the same under the pointer.
    const ImU32 fill = selected ? style.selected_fill : c.hovered_enabled ? palette::selection : style.idle_fill;
    painter.AddRectFilled(c.bb.Min, c.bb.Max, ImGui::GetColorU32(fill), style.rounding);
    if (style.outline && !selected) outline_inside(painter, c.bb, style.rounding, 1.0f, palette::stroke);
    if (c.r.focused) focus_ring(painter, c.bb, style.rounding, 2.0f, 2.0f, style.ring);
    // A copy, because the style is a shared constant and the text's colour depends on the
    // selection.
    TextLook look = style.look;
    look.colour = selected ? palette::white : palette::text;
    paint_text_centred(painter, c.bb.GetCenter(), text, look);
  }
  record(c, style.kind, text, {}, selected);
  return c.r;
}

}  // namespace

// Measures the same string that `chip` draws, count included, so both have to build it through
// `with_count`. A text 40 wide gives a chip 56 wide.
ImVec2 chip_size(std::string_view italian, std::optional<std::uint64_t> count) {
  return grow(text_size(with_count(italian, count), chip_look), chip_style.pad_x, chip_style.pad_y);
}

Response chip(bool selected, std::string_view italian, std::optional<std::uint64_t> count) {
  return pill(chip_style, selected, with_count(italian, count));
}

ImVec2 chip_shown_size(std::string_view shown, std::optional<std::uint64_t> count) {
  return grow(text_size(shown_with_count(shown, count), chip_look), chip_style.pad_x, chip_style.pad_y);
}

Response chip_shown(bool selected, std::string_view shown, std::optional<std::uint64_t> count) {
  return pill(chip_style, selected, shown_with_count(shown, count));
}

// As `chip_size`, with the tab chip's look and padding; here the count is required, so a 0 is
// always written out.
ImVec2 tab_chip_size(std::string_view italian, std::uint64_t count) {
  return grow(text_size(with_count(italian, count), tab_chip_look), tab_chip_style.pad_x, tab_chip_style.pad_y);
}

Response tab_chip(bool selected, std::string_view italian, std::uint64_t count) {
  return pill(tab_chip_style, selected, with_count(italian, count));
}

ImVec2 badge_size(std::string_view italian) { return badge_shown_size(tr(italian)); }
// The one place that holds the badge's padding, 16 across and 5 down; drawing and fitting both
// measure through it. A text 30 wide gives a badge 46 wide.
ImVec2 badge_shown_size(std::string_view shown) { return grow(text_size(shown, badge_look), 16.0f, 5.0f); }

Response badge(std::string_view italian, ImU32 text_colour, ImU32 fill) {
  return badge_shown(tr(italian), text_colour, fill);
}

// Not clickable, but hover is still reported, so a hover text can be attached to the result. The
// id is the shown text.
Response badge_shown(std::string_view shown, ImU32 text_colour, ImU32 fill) {
  const Clickable c = clickable_item(shown, badge_shown_size(shown), false);
  if (c.visible) {
    ImDrawList& painter = *ImGui::GetWindowDrawList();
    painter.AddRectFilled(c.bb.Min, c.bb.Max, ImGui::GetColorU32(fill), 5.0f);
    TextLook look = badge_look;
    look.colour = text_colour;
    paint_text_centred(painter, c.bb.GetCenter(), shown, look);
  }
  record(c, WidgetKind::Badge, shown);
  return c.r;
}

// Draws the badge whole if it fits. Otherwise the text is cut to what the padding leaves and the
// full text becomes the hover text. The id and the registry's label then come from the cut text.
Response fitted_badge_shown(std::string_view shown, ImU32 text_colour, ImU32 fill, float max_width) {
  if (badge_shown_size(shown).x <= max_width) return badge_shown(shown, text_colour, fill);
  // Measured through the size function, so it follows any change to the padding there.
  const float padding = badge_shown_size("").x;
  Response r = badge_shown(fit_to_width(shown, badge_look, max_width - padding), text_colour, fill);
  hover_text_shown(r, shown);
  return r;
}

// Without a label the item is just the box, 22 by 26. With one, it is the wrapped text beside the
// box's column, at least 26 high so that one short line still leaves room for the box.
static ImVec2 checkbox_shown_size(std::string_view shown, float available_width) {
  if (shown.empty()) return {22.0f, 26.0f};
  const ImVec2 t = text_size(shown, checkbox_look, checkbox_wrap(available_width));
  return {t.x + checkbox_text_x, std::max(t.y, 26.0f)};
}

ImVec2 checkbox_size(std::string_view italian_label, float available_width) {
  return checkbox_shown_size(tr(italian_label), available_width);
}

Response checkbox(bool& value, std::string_view italian_label, std::string_view italian_name) {
  return checkbox_shown(value, tr(italian_label), tr(italian_name));
}

// Flips `value` itself on a click and reports `changed`. The id is `name` if there is one, else
// the label, so boxes with no label or with equal labels can be told apart by name.
Response checkbox_shown(bool& value, std::string_view shown, std::string_view name) {
  // Taken before `clickable_item` moves the cursor, which would change the room available.
  // Measuring and painting must use the same wrap width, or the lines would not fit the claimed
  // height.
  const float wrap = checkbox_wrap(ImGui::GetContentRegionAvail().x);
  Clickable c = clickable_item(name.empty() ? shown : name, checkbox_shown_size(shown, ImGui::GetContentRegionAvail().x));
  // Done before painting and recording, so the tick and the registry show the new state in the
  // same frame.
  if (c.r.clicked) {
    value = !value;
    c.r.changed = true;
    ImGui::MarkItemEdited(c.r.id);
  }
  if (c.visible) {
    ImDrawList& painter = *ImGui::GetWindowDrawList();
    // Rounded down to a whole point so that the box's edges fall alike in every row: an item from
    // 100 to 126 has its centre at 113 and its box from 104.5 to 121.5. Beside a wrapped label the
    // box is centred on the whole block, not on the first line.
    const ImVec2 centre{c.bb.Min.x + 9.0f, std::floor((c.bb.Min.y + c.bb.Max.y) * 0.5f)};
    const ImRect box({centre.x - 8.5f, centre.y - 8.5f}, {centre.x + 8.5f, centre.y + 8.5f});
    painter.AddRectFilled(box.Min, box.Max, ImGui::GetColorU32(value ? palette::accent : palette::white), 3.0f);
    const bool lit = value || c.hovered_enabled || c.r.focused;
    outline_inside(painter, box, 3.0f, 1.2f, lit ? palette::accent : palette::checkbox_outline);
    if (c.r.focused) focus_ring(painter, box, 2.0f, 2.0f, 1.5f, palette::accent);
    if (value) {
      const ImVec2 tick[3] = {{centre.x - 4.5f, centre.y}, {centre.x - 1.5f, centre.y + 3.5f},
                              {centre.x + 4.5f, centre.y - 3.5f}};
      painter.AddPolyline(tick, 3, ImGui::GetColorU32(palette::white), 0, 2.0f);
    }
    if (!shown.empty()) {
      const ImVec2 t = text_size(shown, checkbox_look, wrap);
      paint_text(painter, {c.bb.Min.x + checkbox_text_x, centre.y - t.y * 0.5f}, shown, checkbox_look, wrap);
    }
  }
  record(c, WidgetKind::Checkbox, shown, name, value);
  return c.r;
}

// Calls `content` once, inside the frame and below the title; an empty title takes no room.
// `content` must hold something callable, since calling an empty `std::function` throws.
void section_frame(std::string_view italian_title, const std::function<void()>& content) {
  {
    ContentFrame frame({.fill = palette::window,
                        .stroke = palette::stroke,
                        .stroke_width = 1.0f,
                        .rounding = 8.0f,
                        .inner = margins(16.0f)});
    const std::string_view title = tr(italian_title);
    if (!title.empty()) label(title, {FontFamily::Semi, 17.0f, palette::text});
    content();
  }
  // After the closing brace has ended the frame's scope, so this space lies below the frame and
  // not inside it.
  vertical_space(6.0f);
}

// Lays out the right block, then the title and subtitle in what it leaves, and finally claims the
// whole row as a single item. Without a right block the title has the full width.
void page_header(std::string_view italian_title, std::string_view italian_subtitle, const HeaderRightBlock& right_block) {
  const float width = ImGui::GetContentRegionAvail().x;
  // Passed to the right block, so that it can arrange itself differently in a narrow window.
  const bool wide = width > 560.0f;
  const ImVec2 top_left = ImGui::GetCursorScreenPos();
  const auto heading = text_style_face(TextStyle::Heading);
  const TextLook title_look{heading.family, heading.size, palette::text};
  const std::string_view title = tr(italian_title);
  const std::string_view subtitle = tr(italian_subtitle);
  constexpr float line_gap = 2.0f;
  // The right block is centred on the title and the subtitle's first line.
  const float title_height = text_size(title, title_look).y;
  // At least 30, so that a low title and subtitle still leave a row for the right block.
  const float one_line_height = std::max(30.0f, title_height + line_gap + text_size(subtitle, muted_look).y);
  // The right block first, so that the title block knows how much of the row is left to it.
  float title_width = width;
  if (right_block) {
    RightToLeftRow row(top_left, width, one_line_height);
    right_block(row, wide);
    // `left()` is read after the block has placed its items. With the row starting at 20, the
    // block reaching left to 620 and a spacing of 8, the title gets 592.
    title_width = row.left() - top_left.x - ImGui::GetStyle().ItemSpacing.x;
  }
  // A right block that fills the row would leave zero or less; the texts are then cut and wrapped
  // to a width of 1.
  title_width = std::max(title_width, 1.0f);
  // Back to the corner, because the right block may have moved the cursor.
  ImGui::SetCursorScreenPos(top_left);
  ImGui::BeginGroup();
  // Replaces the vertical spacing between title and subtitle by the same 2 points that the height
  // sums count on.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {ImGui::GetStyle().ItemSpacing.x, line_gap});
  fitted_label(title, title_look, title_width);
  // A subtitle too long for what the right block leaves wraps onto more lines: the row grows.
  const float subtitle_height = wrapped_label(subtitle, muted_look, title_width).y;
  ImGui::PopStyleVar();
  ImGui::EndGroup();
  // One item over the full width makes the layout go on below the taller side, wherever drawing
  // left the cursor. With a title 24 high and subtitle lines of 17, one line needs 43 and three
  // lines need 77.
  ImGui::SetCursorScreenPos(top_left);
  ImGui::ItemSize({width, std::max(one_line_height, title_height + line_gap + subtitle_height)});
  vertical_space(6.0f);
}

namespace {

constexpr float search_box_width = 180.0f;

// Builds a `Response` for a widget ImGui drew itself, and must run before another item replaces
// the last-item data. `clicked` is true in the frame the mouse button goes down, whereas
// `clickable_item` reports it on release. A field being edited counts as focused.
Response last_item_response(bool changed) {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  Response r;
  r.id = g.LastItemData.ID;
  r.min = g.LastItemData.Rect.Min;
  r.max = g.LastItemData.Rect.Max;
  r.enabled = (g.LastItemData.InFlags & ImGuiItemFlags_Disabled) == 0;
  r.hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled);
  r.focused = ImGui::IsItemActive() || ImGui::IsItemFocused();
  r.clicked = ImGui::IsItemClicked();
  r.changed = changed;
  return r;
}

// Cuts the field's text after `UserData`'s number of characters while it is edited, so the
// field never shows more than the limit.
int keep_max_chars(ImGuiInputTextCallbackData* data) {
  const std::size_t max_chars = *static_cast<const std::size_t*>(data->UserData);
  std::size_t chars = 0;
  for (int i = 0; i < data->BufTextLen; ++i) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted. With a limit of
    // 3, "aé€b" reaches its fourth character at byte 6 and is cut there, so no character is ever
    // split.
    if ((static_cast<unsigned char>(data->Buf[i]) & 0xC0) == 0x80) continue;
    if (++chars > max_chars) {
      data->DeleteChars(i, data->BufTextLen - i);
      break;
    }
  }
  return 0;
}

// All three steps read the last item, so this comes directly after the field.
Response finish_text_field(bool changed, std::string_view label, std::string_view name) {
  outline_last_item(ImGui::GetStyle().FrameRounding);
  const Response r = last_item_response(changed);
  record_last_item(WidgetKind::TextField, label, name);
  return r;
}

}  // namespace

// Draws a one-line ImGui field that edits `value` in place. The "##" keeps the id from being drawn
// as a label; the registry gets the hint as label and the id as name. A limit of 0 characters
// means none, and a text already longer is cut only once it is edited.
Response text_field(std::string_view id, std::string& value, const TextFieldOptions& options) {
  const std::string imgui_label = "##" + std::string(id);
  const std::string hint(options.hint_shown);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, options.margins);
  ImGui::SetNextItemWidth(options.width);
  ImGuiInputTextFlags flags = options.password ? ImGuiInputTextFlags_Password : 0;
  // A copy, since the callback takes a pointer to non-const data; it lives until the field's call
  // returns, which is as long as the callback needs it.
  std::size_t max_chars = options.max_chars;
  if (max_chars > 0) flags |= ImGuiInputTextFlags_CallbackEdit;
  const bool changed = ImGui::InputTextWithHint(imgui_label.c_str(), hint.c_str(), &value, flags,
                                                max_chars > 0 ? keep_max_chars : nullptr, &max_chars);
  ImGui::PopStyleVar();
  // A password is drawn masked, so its own letters need no place in the atlas.
  if (!options.password) note_shown_text(value);  // typed or pasted letters join the atlas
  return finish_text_field(changed, hint, id);
}

Response draw_search_box(std::string& search) {
  // Gives the focus to the next item submitted, so it has to stand before the field.
  if (ctrl_f_pressed()) ImGui::SetKeyboardFocusHere();
  return text_field("ricerca", search, {.width = search_box_width, .hint_shown = tr("Cerca nominativo, banda…")});
}

Response search_field(std::string& search) {
  // On the toolbar's line when the box fits after its buttons, else on a line of its own below.
  ImGui::SameLine();
  // `SameLine` has put the cursor after the buttons, so this measures the room left on their line.
  if (ImGui::GetContentRegionAvail().x < search_box_width) ImGui::NewLine();
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const float line_top = window->DC.CursorPos.y;
  const float line_height = std::max(window->DC.CurrLineSize.y, window->DC.PrevLineSize.y);
  const float field_height = ImGui::GetFontSize() + 12.0f;
  const float right = ImGui::GetContentRegionMaxAbs().x;
  // Right-aligned, but never further left than the cursor, so it cannot cover the buttons: a right
  // edge at 900 puts the box at 720.
  const float x = std::max(window->DC.CursorPos.x, right - search_box_width);
  ImGui::SetCursorScreenPos({x, line_top + std::max(0.0f, std::floor((line_height - field_height) * 0.5f))});
  return draw_search_box(search);
}

// The label is an item of its own above the field. The result is the field's, and `field` must
// hold something callable.
Response labeled_text_field(std::string_view label_shown, const std::function<Response()>& field) {
  label(label_shown);
  return field();
}

}  // namespace quiravel

namespace quiravel {
namespace {

// Returns before `SameLine` when there is no suffix, so the next item still starts on a new line.
void suffix_label(std::string_view suffix_shown) {
  if (suffix_shown.empty()) return;
  ImGui::SameLine(0.0f, 4.0f);
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(suffix_shown.data(), suffix_shown.data() + suffix_shown.size());
}

}  // namespace

// Leaves dragging and keyboard input to ImGui's slider logic but draws rail and handle itself. The
// value with its suffix follows on the same line, outside the returned rectangle.
Response slider_int(std::string_view id, int& value, int min, int max, std::string_view suffix_shown, float width) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ImGuiStyle& style = ImGui::GetStyle();
  const float height = ImGui::GetFrameHeight();
  const ImVec2 pos = window->DC.CursorPos;
  const ImRect bb(pos, {pos.x + std::max(width, 1.0f), pos.y + height});
  const ImGuiID item_id = window->GetID(id.data(), id.data() + id.size());
  ImGui::ItemSize(bb.GetSize(), style.FramePadding.y);
  Response r;
  if (ImGui::ItemAdd(bb, item_id)) {
    const bool hovered = ImGui::ItemHoverable(bb, item_id);
    // `SliderBehavior` moves the value only while this item is the active one, so a press has to
    // make it active first.
    if (hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
      ImGui::SetActiveID(item_id, window);
      ImGui::SetFocusID(item_id, window);
      ImGui::FocusWindow(window);
    }
    ImRect grab;
    const int before = value;
    ImGui::SliderBehavior(bb, item_id, ImGuiDataType_S32, &value, &min, &max, "%d", ImGuiSliderFlags_AlwaysClamp,
                          &grab);
    if (value != before) ImGui::MarkItemEdited(item_id);
    // The rail through the middle, filled up to the handle.
    ImDrawList& painter = *window->DrawList;
    const float y = bb.GetCenter().y;
    // ImGui gives an empty grab when the rail is too short for one; the handle then sits at the
    // left end.
    const float handle_x = grab.Max.x > grab.Min.x ? grab.GetCenter().x : bb.Min.x;
    painter.AddRectFilled({bb.Min.x, y - 3.0f}, {bb.Max.x, y + 3.0f}, ImGui::GetColorU32(palette::widget_fill), 3.0f);
    painter.AddRectFilled({bb.Min.x, y - 3.0f}, {handle_x, y + 3.0f}, ImGui::GetColorU32(palette::accent), 3.0f);
    const bool lit = hovered || ImGui::IsItemActive();
    painter.AddCircleFilled({handle_x, y}, 8.0f, ImGui::GetColorU32(palette::white));
    painter.AddCircle({handle_x, y}, 8.0f, ImGui::GetColorU32(lit ? palette::accent : palette::widget_outline), 0, 1.0f);
    // Before the value's text is added below, which would become the last item.
    r = last_item_response(value != before);
    record_last_item(WidgetKind::Other, std::to_string(value), id);
  }
  // Outside the visibility test, so the text keeps its room in the layout when the rail is
  // clipped; it shows the value after this frame's change.
  std::string shown = std::to_string(value);
  shown += suffix_shown;
  ImGui::SameLine(0.0f, 8.0f);
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(shown.c_str());
  return r;
}

// A number field changed by dragging or by typing; the clamp flag keeps typed numbers between
// `min` and `max` too.
Response drag_int(std::string_view id, int& value, int min, int max, float speed, std::string_view suffix_shown) {
  const std::string imgui_label = "##" + std::string(id);
  const int before = value;
  // Room for four digits, at least 40, plus the padding on both sides.
  ImGui::SetNextItemWidth(std::max(ImGui::CalcTextSize("0000").x, 40.0f) + ImGui::GetStyle().FramePadding.x * 2.0f);
  ImGui::DragInt(imgui_label.c_str(), &value, speed, min, max, "%d", ImGuiSliderFlags_AlwaysClamp);
  outline_last_item(ImGui::GetStyle().FrameRounding);
  // Taken before the suffix, which becomes the last item when there is one.
  const Response r = last_item_response(value != before);
  record_last_item(WidgetKind::Other, std::to_string(value), id);
  suffix_label(suffix_shown);
  return r;
}

namespace {
// Set by `combo_entry` when an entry is chosen, read by the combo box around it (one UI thread).
bool combo_entry_chosen = false;
}  // namespace

// Draws the closed box and, while it is open, calls `entries`, which should draw its lines with
// `combo_entry`. `changed` is set when an entry was chosen this frame, even the one already
// selected; storing the choice is left to the caller.
Response combo(std::string_view id, std::string_view preview_shown, float width,
               const std::function<void()>& entries) {
  const std::string imgui_label = "##" + std::string(id);
  const std::string preview = drawable_text(preview_shown);
  note_shown_text(preview);
  ImGui::SetNextItemWidth(width);
  ImGuiContext& g = *ImGui::GetCurrentContext();
  const bool open = ImGui::BeginCombo(imgui_label.c_str(), preview.c_str());
  // The entries overwrite the last-item data. This copy is put back after them, so that the
  // outline, the response and the record are about the box and not its last entry.
  const ImGuiLastItemData box = g.LastItemData;
  combo_entry_chosen = false;
  if (open) {
    entries();
    ImGui::EndCombo();
  }
  // Taken and cleared at once, so a choice made in this box is never seen by the next one.
  const bool chosen = combo_entry_chosen;
  combo_entry_chosen = false;
  g.LastItemData = box;
  outline_last_item(ImGui::GetStyle().FrameRounding);
  const Response r = last_item_response(chosen);
  record_last_item(WidgetKind::Combo, preview_shown, id);
  return r;
}

bool combo_entry(std::string_view shown, bool selected) {
  // The text is drawn by hand so that ImGui never reads "##" in it as an id marker.
  ImGui::PushID(shown.data(), shown.data() + shown.size());
  const ImVec2 size = text_size(shown, button_look);
  // A width of 0 takes the whole width of the list, so the entry can be clicked beside its text as
  // well.
  const bool chosen = ImGui::Selectable("##entry", selected, 0, {0.0f, size.y});
  // Painted after the `Selectable`, so that the text lies on top of its highlight.
  paint_text(*ImGui::GetWindowDrawList(), ImGui::GetItemRectMin(), shown, button_look);
  // When the list opens, keyboard navigation starts from the selected entry.
  if (selected) ImGui::SetItemDefaultFocus();
  record_last_item(WidgetKind::Row, shown, {}, selected);
  ImGui::PopID();
  // Only ever set here, never cleared, so the entries drawn after the chosen one do not undo it.
  if (chosen) combo_entry_chosen = true;
  return chosen;
}

}  // namespace quiravel
