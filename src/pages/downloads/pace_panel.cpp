/*
 * Turns the pacer's log and rules into short texts and lays them out with ImGui. draw_pace_panel
 * stacks the status row, the request strip and the figures, which pace_figures prepares without
 * drawing anything. draw_download_indicator measures its parts before placing them, because it has
 * to end at the bottom of the region. Both pass one `now` to everything they show, so the text,
 * strip and counts of a frame agree. The only write to the core state here is the pause flip in
 * draw_pause_button.
 */
#include "pages/downloads/pace_panel.hpp"

#include <algorithm>

#include <imgui.h>

#include "i18n/tr.hpp"
#include "pace/pace.hpp"
#include "pages/downloads/pace_widgets.hpp"
#include "widgets/format.hpp"
#include "widgets/layout.hpp"
#include "widgets/text.hpp"
#include "widgets/widgets.hpp"

namespace quiravel {
namespace {

constexpr TextLook status_look{FontFamily::Num, 20.0f, palette::text};
constexpr float indicator_spacing = 4.0f;
constexpr float batch_block_height = 34.0f;
constexpr float small_strip_height = 26.0f;

}  // namespace

std::string queue_time_text(std::uint64_t queue_len, std::uint64_t left_in_batch, const Rules& rules,
                            std::uint32_t gap) {
  if (queue_len == 0) return "-";
  // Each card costs the gap plus 2 s: 10 cards at a gap of 15 s give 10 * 17 = 170 s.
  if (queue_len <= left_in_batch) return format_duration(static_cast<std::int64_t>(queue_len * (gap + 2u)));
  // A batch of 0 in the rules would divide by zero below, so it counts as 1.
  const std::uint64_t batch = std::max<std::uint64_t>(rules.batch, 1);
  // Rounds up, since a partly used window still has to be waited for. With 250 queued, 30 left and
  // a batch of 100, (220 + 99) / 100 gives 3 windows, or 9 hours when a window lasts 3.
  const std::uint64_t windows = (queue_len - left_in_batch + batch - 1) / batch;
  return trf("circa {}", format_duration(static_cast<std::int64_t>(windows * rules.every_hours * 3600u)));
}

PaceFigures pace_figures(const Pacer& pacer, const Rules& rules, Instant now, std::uint64_t queue_len,
                         std::uint64_t left_in_batch) {
  // Worked out once, so that the queue time and the gap figure rest on the same number even while
  // the slower pace applies.
  const std::uint32_t gap = effective_gap(rules, pacer, now);
  PaceFigures f;
  f.batch = {trf("{} di {}", downloads_in_window(pacer.log, rules, now), rules.batch), batch_period_text(rules)};
  f.queued = {std::to_string(queue_len), std::string(tr("in coda"))};
  f.queue_time = {queue_time_text(queue_len, left_in_batch, rules, gap), std::string(tr("per la coda"))};
  f.gap = {std::to_string(gap) + " s", std::string(tr("tra una e l'altra"))};
  return f;
}

// The label is chosen before the click is handled, so a click shows the other label from the next
// frame on.
void draw_pause_button(Locked& core) {
  bool& paused = core->settings.paused;
  const Response r = paused ? primary_button(true, tr("Riprendi")) : button(tr("Metti in pausa"));
  if (r.clicked) {
    paused = !paused;
    core->settings_dirty = true;
  }
}

void draw_pace_status_row(Locked& core, std::string_view status_shown) {
  const bool paused = core->settings.paused;
  // Must measure the same label and button kind that draw_pause_button draws; otherwise the place
  // reserved in the row would not fit the button.
  const ImVec2 button = paused ? primary_button_size(tr("Riprendi")) : button_size(tr("Metti in pausa"));
  const float width = ImGui::GetContentRegionAvail().x;
  const float height = std::max(text_size(status_shown, status_look).y, button.y);
  const ImVec2 top = ImGui::GetCursorScreenPos();
  {
    // The row lives only in this block, so it has ended before the cursor is put back to `top`
    // below.
    RightToLeftRow row(top, width, height);
    row.place(button);
    draw_pause_button(core);
    // The text gets what the button leaves, less one item spacing, and never less than 1 point. A
    // row starting at 100 with the button's left edge at 400 and a spacing of 8 leaves 292.
    const float text_width = std::max(row.left() - top.x - ImGui::GetStyle().ItemSpacing.x, 1.0f);
    const std::string shown = fit_to_width(status_shown, status_look, text_width);
    ImGui::SetCursorScreenPos({top.x, top.y + (height - text_size(shown, status_look).y) * 0.5f});
    label(shown, status_look);
  }
  // The row takes its height, so the timeline below starts under the button, not behind it.
  ImGui::SetCursorScreenPos(top);
  ImGui::Dummy({width, height});
}

void draw_stat_block(std::string_view value, std::string_view label_shown) {
  // The group makes both lines one item, so the SameLine in draw_pace_stats moves beside the whole
  // block and not beside its lower line.
  ImGui::BeginGroup();
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {0.0f, 0.0f});
  label(value, {FontFamily::Num, 18.0f, palette::text});
  const auto [size, family] = text_style_face(TextStyle::Small);
  label(label_shown, {family, size, palette::muted});
  ImGui::PopStyleVar();
  ImGui::EndGroup();
}

void draw_pace_stats(const PaceFigures& figures) {
  // SameLine takes its 26 points from this style. draw_stat_block sets its own spacing inside and
  // pops it again, so the value still holds between the blocks.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {26.0f, ImGui::GetStyle().ItemSpacing.y});
  bool first = true;
  for (const PaceFigure* f : {&figures.batch, &figures.queued, &figures.queue_time, &figures.gap}) {
    if (!first) ImGui::SameLine();
    first = false;
    draw_stat_block(f->value, f->label);
  }
  ImGui::PopStyleVar();
}

void draw_pace_panel(Locked& core, Instant now, std::uint64_t queue_len, std::uint64_t left_in_batch,
                     const Rules& rules) {
  draw_pace_status_row(core, pace_status_text(core, now).text);
  const ImVec2 top = ImGui::GetCursorScreenPos();
  const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  // The strip is only painted and takes no room in the layout, so this item reserves its 84
  // points. `top` is read first because the item moves the cursor.
  ImGui::Dummy({width, 84.0f});
  draw_request_timeline(*ImGui::GetWindowDrawList(), top, {top.x + width, top.y + 84.0f}, core, now, true);
  draw_pace_stats(pace_figures(core->pacer, rules, now, queue_len, left_in_batch));
}

bool draw_download_indicator(Locked& core, Instant now) {
  const PaceStatus status = pace_status_text(core, now);
  const TextLook status_look_small{FontFamily::Semi, 13.5f, status.active ? palette::white : rgb(0xC9D6E4)};
  const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  // Measured at the wrapping width, so a status that needs two lines pushes the start of the
  // indicator up.
  const float text_height = text_size(status.text, status_look_small, width).y;
  // From the bottom up: the batch block, 4 points of space, the strip, the state text; 4 points
  // between each two.
  const float total = text_height + small_strip_height + indicator_spacing + batch_block_height + 3.0f * indicator_spacing;
  const ImVec2 cursor = ImGui::GetCursorScreenPos();
  // With 300 points available and a total of 93 the indicator starts 207 below the cursor. When
  // the region is too short it starts at the cursor and runs over the bottom, not over what was
  // drawn above.
  const float top = std::max(cursor.y, cursor.y + ImGui::GetContentRegionAvail().y - total);
  ImGui::SetCursorScreenPos({cursor.x, top});
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {ImGui::GetStyle().ItemSpacing.x, indicator_spacing});

  wrapped_label(status.text, status_look_small, width);
  const ImVec2 strip = ImGui::GetCursorScreenPos();
  constexpr std::string_view strip_hover = "Ogni tacca è una cartolina chiesta a eQSL. Clic per i dettagli";
  // The clickable area is the layout item; the strip is then painted over the same rectangle,
  // whose corner was read before the area moved the cursor.
  const Response r = clickable_area("##tacche", {width, small_strip_height}, WidgetKind::Other, tr(strip_hover));
  draw_request_timeline(*ImGui::GetWindowDrawList(), strip, {strip.x + width, strip.y + small_strip_height}, core,
                        now, false);
  hover_text(r, strip_hover);
  vertical_space(indicator_spacing);

  const ImVec2 block = ImGui::GetCursorScreenPos();
  ImGui::BeginGroup();
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {ImGui::GetStyle().ItemSpacing.x, 5.0f});
  draw_batch_usage(*core, now, true);
  ImGui::PopStyleVar();
  ImGui::EndGroup();
  // The block counts as 34 points high whatever draw_batch_usage took, which keeps the height in
  // step with `total`.
  ImGui::SetCursorScreenPos({block.x, block.y + batch_block_height});
  // ImGui extends a window's content by submitted items and not by cursor moves, so an empty item
  // closes the layout here.
  ImGui::Dummy({0.0f, 0.0f});

  ImGui::PopStyleVar();
  return r.clicked;
}

void draw_pace_fact_row(std::string_view value, std::string_view description_shown) {
  const ImVec2 top = ImGui::GetCursorScreenPos();
  const TextLook value_look{FontFamily::Num, 20.0f, palette::accent};
  // A figure wider than 54 points widens its box and moves the description right instead of
  // running into it.
  const float box_width = std::max(54.0f, text_size(value, value_look).x);
  ImGui::BeginGroup();
  ImGui::SetCursorScreenPos({top.x, top.y + (24.0f - text_size(value, value_look).y) * 0.5f});
  label(value, value_look);
  // Back to the corner, so that the empty item spans the whole box and the group measures at least
  // 24 points high however small the figure is.
  ImGui::SetCursorScreenPos(top);
  ImGui::Dummy({box_width, 24.0f});
  ImGui::EndGroup();
  ImGui::SameLine();
  const ImVec2 text_top = ImGui::GetCursorScreenPos();
  const float line = text_size(description_shown, {}).y;
  const float wrap = std::max(ImGui::GetContentRegionAvail().x, 40.0f);
  // A description that fits one line is centred on the 24-point box; a longer one starts at the
  // top of the box and grows downwards.
  if (text_size(description_shown, {}, wrap).y <= line) {
    ImGui::SetCursorScreenPos({text_top.x, text_top.y + (24.0f - line) * 0.5f});
  }
  wrapped_label(description_shown, {}, wrap);
}

}  // namespace quiravel
