/*
 * Draws the activity log as a heading and a framed box of fixed height that scrolls. Entries are
 * drawn in the order the state keeps them, each as a time and a text wrapped beside it. The caller
 * holds the lock for the whole drawing, and the clocks that give local time come from the same
 * locked state.
 */
#include "pages/downloads/activity_log_view.hpp"
#include "pages/downloads/download_page_body.hpp"

#include <algorithm>
#include <cmath>

#include <imgui.h>
#include <imgui_internal.h>

#include "model/text.hpp"
#include "widgets/layout.hpp"
#include "widgets/text.hpp"
#include "widgets/theme.hpp"

namespace quiravel {
namespace {

constexpr float box_height = 300.0f;
constexpr TextLook time_look{FontFamily::Num, 13.5f, palette::muted};

// The title is placed by hand in the middle of a row at least 32 high: a text 20 high starts 6
// down. The cursor then returns to the corner and an invisible item claims the whole row, so what
// follows starts below it.
void draw_activity_heading() {
  const float height = std::max(32.0f, ImGui::GetFrameHeight());
  const ImVec2 top_left = ImGui::GetCursorScreenPos();
  const TextLook look{FontFamily::Semi, 17.0f, palette::text};
  const std::string_view title = tr("Cosa è successo");
  const ImVec2 size = text_size(title, look);
  ImGui::SetCursorScreenPos({top_left.x, top_left.y + std::floor((height - size.y) * 0.5f)});
  label(title, look);
  ImGui::SetCursorScreenPos(top_left);
  ImGui::Dummy({ImGui::GetContentRegionAvail().x, height});
}

void draw_activity_row(Clocks& clocks, const ActivityEntry& entry) {
  const std::string time = local_hour_minute(clocks, entry.time);
  const ImVec2 top_left = ImGui::GetCursorScreenPos();
  label(time, time_look);
  // Measured on a fixed "00:00" and not on the actual time, so all texts start at the same x
  // whatever the digits' widths.
  const float text_x = top_left.x + text_size("00:00", time_look).x + ImGui::GetStyle().ItemSpacing.x;
  ImGui::SetCursorScreenPos({text_x, top_left.y});
  const TextLook look{FontFamily::Proportional, 13.5f,
                      entry.kind == LogKind::Error ? palette::error_text : palette::text};
  ImGui::BeginGroup();
  // Both values are in screen coordinates, so their difference is the room left on the right. The
  // minimum of 40 keeps wrapping possible in a very narrow window.
  wrapped_label(entry.text, look, std::max(ImGui::GetContentRegionMaxAbs().x - text_x, 40.0f));
  ImGui::EndGroup();
}

void draw_activity_rows(Locked& state) {
  if (state->activity_log.empty()) {
    muted_label("Ancora niente da quando hai aperto il programma.");
    return;
  }
  Clocks& clocks = *state.services().clocks;
  for (const ActivityEntry& entry : state->activity_log) draw_activity_row(clocks, entry);
}

void draw_activity_scroll(Locked& state) {
  // ImGui gives a child size of zero or below a special meaning, so the width stays at least 1.
  const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  if (ImGui::BeginChild("##attivita", {width, box_height}, false)) draw_activity_rows(state);
  // EndChild is due even when BeginChild returned false.
  ImGui::EndChild();
}

}  // namespace

std::string local_hour_minute(Clocks& clocks, Instant time) {
  // The remainder keeps the hour below 24: 1440 becomes 00:00. Minute 125 of the day gives 2 and
  // 5, written as 02:05.
  const unsigned minutes = clocks.local_minute_of_day(time) % 1440;
  std::string out;
  append_decimal(out, minutes / 60, 2);
  out.push_back(':');
  append_decimal(out, minutes % 60, 2);
  return out;
}

void draw_activity_log(Locked& state) {
  draw_activity_heading();
  // The frame object lives until the function returns, so it spans the scroll area but not the
  // heading.
  ContentFrame frame(list_frame_style(10.0f));
  draw_activity_scroll(state);
}

}  // namespace quiravel
