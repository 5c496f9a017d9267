/*
 * Draws the log page from the locked state and turns clicks into requests stored in App or
 * CoreState. An empty log gets only the import card; otherwise come the group chips, the toolbar
 * and the table. Chips, toolbar and table all read app.log_summary, so it has to be refreshed
 * before they are drawn. The rows themselves are taken as they come: nothing here rebuilds them.
 */
#include "pages/log/log_page.hpp"

#include <imgui.h>

#include "adif/writer.hpp"
#include "app/page_header.hpp"
#include "i18n/tr.hpp"
#include "model/upload_items.hpp"
#include "pages/cards/card_list_page.hpp"
#include "pages/log/log_rules.hpp"
#include "pages/log/log_table.hpp"
#include "widgets/layout.hpp"
#include "widgets/palette.hpp"
#include "widgets/text.hpp"
#include "widgets/widgets.hpp"

namespace quiravel {
namespace {

constexpr std::size_t log_table = static_cast<std::size_t>(TableIndex::Log);

// "Importa file ADIF…" and "Leggi outbox da eQSL", side by side. One import at a time.
void draw_log_source_buttons(App& app, CoreState& state, Instant now) {
  const ButtonState import_state = import_button_state(state, app.log_import.running());
  const Response import = button(tr("Importa file ADIF…"), import_state.enabled);
  // An enabled import button has no hover text, so an empty one is skipped; the outbox button has
  // a text in every state.
  if (!import_state.hover.empty()) hover_text_shown(import, import_state.hover);
  // The click counts only while the button is enabled, whatever the widget reports.
  if (import.clicked && import_state.enabled) app.pending_file_action = ImportLog{};
  ImGui::SameLine();
  const ButtonState outbox = outbox_button_state(state, now);
  const Response r = button(tr("Leggi outbox da eQSL"), outbox.enabled);
  hover_text_shown(r, outbox.hover);
  if (r.clicked && outbox.enabled) state.outbox_requested = true;
}

// While a log file is read: a spinner and a muted line under the buttons.
void draw_log_import_running(const App& app) {
  if (!app.log_import.running()) return;
  vertical_space(4.0f);
  spinner(15.0f, palette::accent);
  ImGui::SameLine();
  muted_label("Importazione del log in corso…");
}

void draw_log_import_card(App& app, CoreState& state, Instant now) {
  label(tr("Porta qui i tuoi QSO"), {FontFamily::Semi, 18.0f, palette::text});
  wrapped_label(tr("Servono per controllare le eQSL da confermare e per vedere chi non ha ancora risposto. Puoi usare "
                   "una strada o tutte e due: i doppioni vengono scartati."));
  vertical_space(4.0f);
  draw_log_source_buttons(app, state, now);
  draw_log_import_running(app);
}

void draw_log_chips(const LogGroupCounts& counts, std::uint64_t& chosen) {
  // Only the horizontal gap is narrowed; the vertical one keeps the style's value. The push needs
  // its pop below, or the spacing would leak into the rest of the window.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {6.0f, ImGui::GetStyle().ItemSpacing.y});
  for (std::uint64_t g = 0; g < log_group_count; ++g) {
    if (g > 0) ImGui::SameLine();
    // The choice is stored at once, so the toolbar drawn next already sees the new chip while
    // app.rows still holds the rows of the old one.
    if (tab_chip(chosen == g, log_group_labels[g], counts[g]).clicked) chosen = g;
  }
  ImGui::PopStyleVar();
}

void draw_log_toolbar(App& app, CoreState& state, const std::vector<LogAnswer>& answers, Instant now) {
  const LogList& log = state.account_data->log;
  // With nothing ticked, the chip decides whether the button appears; with ticks, it appears on
  // every chip.
  const SendButton send =
      send_button_state(app.group_chips[log_table], app.chosen_rows.empty(), app.log_summary, state);
  if (send.shown) {
    const Response r = primary_button(send.enabled, trf("Invia a eQSL ({})…", send.count));
    if (!send.enabled) hover_text(r, "Servono QSO mai inviati, e prima va letto l'outbox da eQSL");
    if (r.clicked && send.enabled) {
      // Built from the rows as they stand now, in display order; the dialog shows exactly these.
      app.confirm_items = log_rows_upload_items(log, log_send_rows(app.rows, answers, send.all, app.chosen_rows, log));
      // A confirmation given for an earlier list must not carry over to this one.
      app.confirm_checked = false;
    }
    ImGui::SameLine();
  }
  draw_log_source_buttons(app, state, now);
  ImGui::SameLine();
  if (button(tr("Esporta…")).clicked) {
    // The export is prepared at the click, from the rows and ticks of this frame.
    app.pending_file_action = ExportAdif{"log.adi", write_adif_for_log(log, app.rows, app.chosen_rows)};
  }
  search_field(app.search);
}

}  // namespace

void draw_log_page(App& app, Locked& state, Instant now, const std::vector<LogAnswer>& answers) {
  CoreState& core = *state;
  draw_page_header(Page::LogPage, core, now);
  const LogList& log = core.account_data->log;
  // This asks whether the log itself is empty, not the visible rows: a search or chip that matches
  // nothing must not bring back the import card.
  if (log.empty()) {
    vertical_space(24.0f);
    ContentFrame frame({.fill = palette::window, .stroke_width = 1.0f, .rounding = 8.0f, .inner = margins(16.0f)});
    draw_log_import_card(app, core, now);
    return;
  }
  refresh_log_summary(app.log_summary, app.rows_key, app.rows, app.chosen_rows, log, answers);
  draw_log_chips(app.log_summary.chip_counts, app.group_chips[log_table]);
  vertical_space(2.0f);
  draw_log_toolbar(app, core, answers, now);
  draw_log_import_running(app);
  // Chips and toolbar are already drawn by now, so the user can still switch group or change the
  // search.
  if (app.rows.empty()) {
    draw_empty_text("Nessun QSO in questo gruppo.");
    return;
  }
  // The header box of the table reads all_chosen, so the summary must fit the ticks at this point.
  // When nothing has moved since the first call, this costs two comparisons.
  refresh_log_summary(app.log_summary, app.rows_key, app.rows, app.chosen_rows, log, answers);
  draw_log_table(app, core, answers, now);
}

}  // namespace quiravel
