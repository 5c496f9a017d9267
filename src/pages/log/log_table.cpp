#include "pages/log/log_table.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include <imgui.h>

#include "app/table_steps.hpp"
#include "model/keys.hpp"
#include "pages/cards/card_table.hpp"
#include "pages/log/log_rules.hpp"
#include "widgets/layout.hpp"
#include "widgets/palette.hpp"

namespace quiravel {
namespace {

constexpr std::size_t log_table = static_cast<std::size_t>(TableIndex::Log);

// The header box: ticked when every visible row is; ticking it ticks exactly the visible rows,
// unticking it empties the ticked rows.
void log_select_all(App& app, const LogList& log) {
  bool all = app.log_summary.all_chosen && !app.chosen_rows.empty();
  if (!select_all_box(all, "Scegli tutti")) return;
  app.chosen_rows.clear();
  if (all) add_log_keys_to_set(app.chosen_rows, app.rows, log);
}

// The call column is 150 wide, but gives up to 60 of them in a narrow window so that the answer
// column keeps room for its longest badges ("Sin respuesta desde hace 30 días" is about 160).
float call_column_width(float table_width) {
  constexpr float other_columns = 26.0f + 160.0f + 80.0f + 80.0f + 90.0f;
  constexpr float answer_room = 170.0f;
  constexpr float cell_padding = 7 * 2 * 4.0f;
  const float spare = table_width - other_columns - answer_room - cell_padding - ImGui::GetStyle().ScrollbarSize;
  return std::clamp(spare, 90.0f, 150.0f);
}

}  // namespace

void draw_log_table(App& app, const CoreState& state, const std::vector<LogAnswer>& answers, Instant now) {
  const LogList& log = state.account_data->log;
  const std::optional<std::size_t> selected_row = selected_row_position(app, state);
  const bool scroll = app.scroll_to_selected;
  app.scroll_to_selected = false;
  const float call_width = call_column_width(ImGui::GetContentRegionAvail().x);
  if (!begin_row_table("registro", 7)) return;
  const ImGuiTableColumnFlags fixed = ImGuiTableColumnFlags_WidthFixed | ImGuiTableColumnFlags_NoResize;
  ImGui::TableSetupColumn("##scegli", fixed, 26.0f);
  ImGui::TableSetupColumn("##nominativo", fixed, call_width);
  ImGui::TableSetupColumn("##qso", fixed, 160.0f);
  ImGui::TableSetupColumn("##banda", fixed, 80.0f);
  ImGui::TableSetupColumn("##modo", fixed, 80.0f);
  ImGui::TableSetupColumn("##rapporto", fixed, 90.0f);
  ImGui::TableSetupColumn("##situazione", ImGuiTableColumnFlags_WidthStretch | ImGuiTableColumnFlags_NoResize);

  // The header edits a copy of the sort state, written back once the table is drawn.
  SortState sort = app.sort_states[log_table];
  ImGui::TableNextRow(ImGuiTableRowFlags_Headers, table_header_height);
  ImGui::TableNextColumn();
  log_select_all(app, log);
  static constexpr std::array<std::string_view, 6> headers{"Nominativo", "QSO (UTC)", "Banda",
                                                           "Modo",       "Rapporto",  "Situazione"};
  for (std::uint64_t c = 0; c < headers.size(); ++c) {
    ImGui::TableNextColumn();
    sortable_header(headers[c], c, sort);
  }
  if (scroll && selected_row) scroll_row_into_view(*selected_row);

  std::string key;
  for_rows_in_view(app.rows.size(), [&](std::size_t r) {
    const std::size_t index = app.rows[r];
    if (index >= log.size() || index >= answers.size()) return;
    const Qso& qso = log[index].qso;
    key.clear();
    append_qso_match_key(key, qso);
    ImGui::PushID(key.c_str(), key.c_str() + key.size());
    row_select_and_tick(app, key, qso.call, selected_row == r);
    call_cell(qso.call);
    qso_cells(qso, true);
    ImGui::TableNextColumn();
    text_cell(qso.rst_sent, {FontFamily::Num, 14.0f, palette::text});
    ImGui::TableNextColumn();
    badge_cell(log_answer_label(qso, answers[index], now));
    ImGui::PopID();
  });
  end_row_table();
  app.sort_states[log_table] = sort;
}

}  // namespace quiravel
