/*
 * Draws the row of actions above a card table and runs whichever one is clicked. Each toolbar
 * gathers the shown and ticked rows, refreshes the counts kept in the App, and turns them into a
 * plan that says which buttons exist, with what label and whether they are enabled. The buttons
 * then act on the locked state or leave work in the App: contacts for the confirm dialog, or an
 * ADIF text waiting for the save dialog. The buttons form one group so that the search field can
 * join their line.
 */
#include "pages/cards/card_toolbars.hpp"

#include <imgui.h>

#include <utility>

#include "adif/writer.hpp"
#include "app/page_header.hpp"
#include "i18n/tr.hpp"
#include "pages/cards/card_actions.hpp"
#include "widgets/widgets.hpp"

namespace quiravel {
namespace {

// The row starts with an empty item as tall as the search field, so the field has a line to
// join even before any button stands to its left.
void toolbar_search(App& app) {
  ImGui::SameLine();
  ImGui::Dummy({0.0f, ImGui::GetFontSize() + 12.0f});
  search_field(app.search);
}

// A plain button of the toolbar with its hover text; true when clicked.
bool toolbar_button(const ActionButton& b) {
  // Every button leaves the cursor on its own line, so the next one continues the row without
  // knowing what came before.
  const Response r = button(b.label, b.enabled);
  if (!b.hover.empty()) hover_text_shown(r, b.hover);
  ImGui::SameLine();
  return r.clicked;
}

// The highlighted variant of toolbar_button; primary_button takes the enabled flag before the
// label, the reverse of button.
bool toolbar_primary(const ActionButton& b) {
  const Response r = primary_button(b.enabled, b.label);
  if (!b.hover.empty()) hover_text_shown(r, b.hover);
  ImGui::SameLine();
  return r.clicked;
}

// "Esporta…"; the caller writes the rows' cards as ADIF for the save dialog of the next frame.
bool export_clicked() {
  return toolbar_button(ActionButton{std::string(tr("Esporta…")), true,
                                     std::string(tr("Salva in ADIF le righe scelte, o tutte quelle mostrate"))});
}

}  // namespace

// Rows of SWL reports are paired with their match by row index, so `swl_matches` has to belong to
// the same card list as the account data.
void draw_swl_toolbar(App& app, Locked& state, const std::vector<SwlMatch>& swl_matches) {
  const AccountData& data = *state->account_data;
  const ToolbarRows rows{app.rows, app.chosen_rows, data.cards, waiting_uploads(*state)};
  const ToolbarCounts& counts = refresh_toolbar_counts(app.toolbar_memo, app.rows_generation, rows,
                                                       app.page_cache.log_matches, app.page_cache.queued_cards,
                                                       app.page_cache.facts);
  const bool any_ticked = !app.chosen_rows.empty();
  const SwlToolbarPlan plan = swl_toolbar_plan(counts, any_ticked, has_credentials(*state));
  ImGui::BeginGroup();
  if (plan.confirm) {
    const bool clicked = toolbar_primary(*plan.confirm);
    // The start flag is cleared as soon as it is read here, even when the button is disabled, so
    // it opens the dialog at most once.
    const bool on_start = !clicked && std::exchange(app.open_confirm_on_start, false) && plan.confirm->enabled;
    if (plan.confirm->enabled && (clicked || on_start)) {
      std::vector<UploadItem> items;
      for (const std::size_t r : swl_confirm_rows(rows)) {
        // A row that yields no upload item is left out, so the dialog can list fewer contacts than
        // there are rows to confirm.
        if (auto item = upload_item_from_card(data, r, swl_match_at(swl_matches, r))) items.push_back(std::move(*item));
      }
      open_confirm_items(app, *state, std::move(items));
    }
  }
  if (plan.ignore && toolbar_button(*plan.ignore)) {
    set_cards_ignored(state, working_rows(rows), plan.ignore_sets);
    // The ticks are dropped once used, so the next action does not silently apply to the same
    // rows.
    app.chosen_rows.clear();
  }
  // An action above may have replaced the account data: the export reads it afresh.
  if (export_clicked()) {
    const CardList& cards = state->account_data->cards;
    app.pending_file_action =
        ExportAdif{"swl.adi", write_adif_for_swl_page(cards, working_rows({app.rows, app.chosen_rows, cards,
                                                                           waiting_uploads(*state)}))};
  }
  ImGui::EndGroup();
  toolbar_search(app);
}

// Differs from the SWL toolbar in that fetching images and ignoring work on ticked rows, while the
// export falls back to all shown rows.
void draw_inbox_toolbar(App& app, Locked& state, const std::vector<LogMatch>& log_matches, bool to_confirm_page) {
  const AccountData& data = *state->account_data;
  const bool credentials = has_credentials(*state);
  const ToolbarRows rows{app.rows, app.chosen_rows, data.cards, waiting_uploads(*state)};
  const ToolbarCounts& counts = refresh_toolbar_counts(app.toolbar_memo, app.rows_generation, rows, log_matches,
                                                       app.page_cache.queued_cards, app.page_cache.facts);
  const InboxToolbarPlan plan =
      inbox_toolbar_plan(counts, !app.chosen_rows.empty(), credentials, to_confirm_page, app.group_chips[0]);
  ImGui::BeginGroup();
  if (plan.confirm) {
    if (toolbar_primary(*plan.confirm)) {
      open_confirm_dialog(app, *state, inbox_confirm_rows(rows, log_matches), log_matches);
    } else if (plan.reads_start_flag && std::exchange(app.open_confirm_on_start, false) && credentials) {
      open_confirm_dialog(app, *state, app.rows, log_matches);
    }
  }
  if (plan.images && toolbar_button(*plan.images)) {
    queue_images_and_report(state, ticked_rows_to_fetch(rows, app.page_cache.queued_cards));
    app.chosen_rows.clear();
  }
  if (plan.ignore && toolbar_button(*plan.ignore)) {
    set_cards_ignored(state, ticked_visible_rows(rows), plan.ignore_sets);
    app.chosen_rows.clear();
  }
  if (export_clicked()) {
    // Taken from the state again instead of `data`, because an action earlier in this frame may
    // have replaced the account data.
    const CardList& cards = state->account_data->cards;
    app.pending_file_action = ExportAdif{
        "eqsl.adi", write_adif_for_card_page(cards, working_rows({app.rows, app.chosen_rows, cards, waiting_uploads(*state)}))};
  }
  ImGui::EndGroup();
  toolbar_search(app);
}

}  // namespace quiravel
