/*
 * Lays out a card page from top to bottom on every frame, from the state as it stands at that
 * moment. draw_card_list_page draws the header and any guidance boxes, stops early when the
 * account has no cards, and otherwise goes on to the chips, the toolbar and the table. The
 * getting-started progress is not stored: start_steps derives it from the credentials, the last
 * sync and the log. Buttons here start no work themselves; they leave a request in the state or
 * send App to another page.
 */
#include "pages/cards/card_list_page.hpp"

#include <imgui.h>

#include "app/page_header.hpp"
#include "i18n/tr.hpp"
#include "pages/cards/card_groups.hpp"
#include "pages/cards/card_table.hpp"
#include "pages/cards/card_toolbars.hpp"
#include "pages/settings/account_form.hpp"
#include "pages/settings/settings_page.hpp"
#include "widgets/layout.hpp"
#include "widgets/palette.hpp"
#include "widgets/registry.hpp"
#include "widgets/text.hpp"
#include "widgets/theme.hpp"
#include "widgets/widgets.hpp"

namespace quiravel {
namespace {

// A failed login counts as not connected, so the first step opens again even though credentials
// are present.
bool can_sync(const CoreState& state) noexcept { return has_credentials(state) && !state.login_failed; }
// The active account is an index; one past the end of the list, as with an empty list, means there
// is none.
bool has_active_account(const CoreState& state) noexcept {
  return state.settings.active < state.settings.accounts.size();
}
// Nothing runs or waits, and no wait after the last sync is left.
bool sync_free(const CoreState& state, Instant now) noexcept { return !request_busy(state) && wait_secs(state, now) == 0; }

FrameStyle box_style(ImU32 fill, float stroke, float rounding, Margins inner) {
  return {.fill = fill, .stroke = palette::stroke, .stroke_width = stroke, .rounding = rounding, .inner = inner};
}

// A 26-point square: a green disc with a tick for a done step, else a ring with the number.
void draw_step_marker(int step, bool done, bool current) {
  // The position is read before Dummy moves the cursor. Dummy reserves the square in the layout,
  // because shapes added to the draw list take up no space of their own.
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  ImGui::Dummy({26.0f, 26.0f});
  ImDrawList& painter = *ImGui::GetWindowDrawList();
  const ImVec2 c{pos.x + 13.0f, pos.y + 13.0f};
  if (done) {
    painter.AddCircleFilled(c, 12.0f, palette::green, 32);
    const ImVec2 tick[3] = {{c.x - 5.0f, c.y}, {c.x - 1.5f, c.y + 3.5f}, {c.x + 5.0f, c.y - 4.0f}};
    painter.AddPolyline(tick, 3, palette::white, 0, 2.0f);
    return;
  }
  const ImU32 colour = current ? palette::accent : palette::muted;
  painter.AddCircle(c, 11.0f, colour, 32, 1.6f);
  paint_text_centred(painter, c, std::to_string(step + 1), {FontFamily::Num, 14.0f, colour});
}

// A step's button under its texts; under the marker too when the text block is narrower than
// the button, so that a narrow column still shows it whole.
Response step_button(bool enabled, std::string_view shown, float column_left) {
  // column_left was taken before the marker was drawn, so going back to it gains the marker's
  // width for the button.
  if (primary_button_size(shown).x > ImGui::GetContentRegionAvail().x) ImGui::SetCursorPosX(column_left);
  return primary_button(enabled, shown);
}

void draw_step(int step, const StartSteps& steps, App& app, CoreState& state, Instant now) {
  static constexpr std::string_view titles[] = {"Collega l'account eQSL", "Scarica l'elenco delle eQSL",
                                                "Porta qui il tuo log"};
  static constexpr std::string_view subtitles[] = {"Nominativo e password", "Quelle ricevute e quelle da confermare",
                                                   "Per capire quali eQSL sono giuste"};
  // Steps can be done out of order: with a log imported but no account, the third step shows its
  // tick while the first is the current one and carries the button.
  const bool done = steps.done[static_cast<std::size_t>(step)];
  const bool current = steps.current == step;
  const float column_left = ImGui::GetCursorPosX();
  draw_step_marker(step, done, current);
  ImGui::SameLine();
  ImGui::BeginGroup();
  // Pushed for this step's lines only; the matching pop must be reached on each path, so the
  // switch below breaks and never returns.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {ImGui::GetStyle().ItemSpacing.x, 2.0f});
  // The texts wrap inside the column; the box grows with them.
  const std::string name = "passo-" + std::to_string(step);
  // The title, the subtitle and the hint of a step are recorded under the same name, such as
  // passo-0 for the first.
  const auto text = [&](std::string_view italian, const TextLook& look) {
    wrapped_label(tr(italian), look);
    record_last_item(WidgetKind::Other, tr(italian), name);
  };
  text(titles[step], {FontFamily::Semi, 14.0f, done ? palette::muted : palette::text});
  text(subtitles[step], {FontFamily::Proportional, 12.5f, palette::muted});
  if (current && !done) {
    const bool cards_empty = state.account_data->cards.empty();
    switch (step) {
      case 0:
        // With no cards and no active account the button is left out, and the hint points to the
        // form below instead of sending the user to another page.
        if (!(cards_empty && !has_active_account(state)) &&
            step_button(true, tr("Apri impostazioni"), column_left).clicked) {
          app.go_to_page(Page::SettingsPage);
        }
        if (!has_active_account(state)) {
          text("Compila il riquadro qui sotto", {FontFamily::Proportional, 12.5f, palette::accent});
        }
        break;
      case 1:
        // This step is current only when can_sync holds, so a failed login needs no test here.
        if (step_button(has_credentials(state) && sync_free(state, now), tr("Scarica l'elenco"), column_left).clicked) {
          state.inbox_request = InboxRequest::Incremental;
        }
        break;
      default:
        if (step_button(true, tr("Importa il log"), column_left).clicked) app.go_to_page(Page::LogPage);
        break;
    }
  }
  ImGui::PopStyleVar();
  ImGui::EndGroup();
}

void draw_getting_started(App& app, CoreState& state, Instant now) {
  // Worked out once before the columns, so that all three show the same progress within a frame.
  const StartSteps steps = start_steps(state);
  label(tr("Per cominciare"), {FontFamily::Semi, 15.0f, palette::text});
  equal_columns("passi", 3, [&](int step) { draw_step(step, steps, app, state, now); });
}

void draw_swl_banner(std::uint64_t count, App& app) {
  // The caller draws the banner only for a count above zero, so the plural text starts at 2.
  const std::string text = count == 1 ? std::string(tr("1 rapporto d'ascolto SWL è a parte"))
                                      : trf("{} rapporti d'ascolto SWL sono a parte", count);
  label(text);
  ImGui::SameLine();
  if (link_button("Apri Rapporti SWL").clicked) app.go_to_page(Page::SwlReports);
}

void draw_first_sync_prompt(CoreState& state, Instant now) {
  label(tr("Pronto per il primo aggiornamento"), {FontFamily::Semi, 18.0f, palette::text});
  wrapped_label(tr("Leggo l'elenco di tutte le eQSL ricevute e quali sono ancora da confermare. Con un'inbox grande "
                   "può servire qualche minuto. Le immagini le scegli tu dopo."));
  vertical_space(4.0f);
  // The prompt is reached with credentials alone, so unlike the button of the second step this one
  // has to test login_failed itself.
  if (primary_button(sync_free(state, now) && !state.login_failed, tr("Scarica l'elenco")).clicked) {
    state.inbox_request = InboxRequest::Incremental;
  }
}

void draw_connect_account(App& app, Locked& state) {
  equal_columns("collega", 2, [&](int column) {
    if (column == 0) {
      section_frame("Collega il tuo account eQSL", [&] { draw_connect_account_card(app, state); });
    } else {
      section_frame("", [&] { draw_pace_rules_box(state); });
    }
  });
}

}  // namespace

void draw_empty_text(std::string_view italian) {
  vertical_space(60.0f);
  const std::string_view shown = tr(italian);
  const TextLook look{FontFamily::Semi, 16.0f, palette::text};
  // Half the free width goes to the left: 500 points available and a text of 300 shift it by 100.
  // A text wider than the space stays at the left edge instead of starting outside it.
  const float free = ImGui::GetContentRegionAvail().x - text_size(shown, look).x;
  if (free > 0.0f) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + free * 0.5f);
  label(shown, look);
}

StartSteps start_steps(const CoreState& state) noexcept {
  const bool sync = can_sync(state);
  const bool synced = state.account_data->last_sync.has_value();
  StartSteps s;
  s.done = {sync, synced, !state.account_data->log.empty()};
  // The connection is tested first, so a login that fails later takes the current step back to 0
  // even when a list was already downloaded.
  s.current = sync ? (synced ? 2 : 1) : 0;
  return s;
}

bool show_getting_started(const CoreState& state) noexcept {
  const StartSteps s = start_steps(state);
  // Looks at the three flags and not at the current step, which is 2 both while the log is missing
  // and once everything is done.
  return !(s.done[0] && s.done[1] && s.done[2]);
}

void draw_card_list_page(CardPage page, App& app, Locked& state, Instant now,
                         const std::array<std::string_view, card_group_count>& chip_labels, const GroupCounts& counts,
                         TableIndex table, const std::vector<LogMatch>& log_matches,
                         const std::vector<SwlMatch>& swl_matches) {
  CoreState& core = *state;
  // The cast relies on each CardPage value being equal to the Page value of the same page.
  draw_page_header(static_cast<Page>(page), core, now);
  if (page == CardPage::ToConfirm && show_getting_started(core)) {
    {
      ContentFrame frame(box_style(palette::window, 1.0f, 8.0f, {16.0f, 16.0f, 12.0f, 12.0f}));
      draw_getting_started(app, core, now);
    }
    vertical_space(8.0f);
  }
  // This tests the cards of the account, not the visible rows. A list emptied by a group or a
  // search still gets its chips and toolbar, so the user can change the choice.
  if (core.account_data->cards.empty()) {
    vertical_space(16.0f);
    if (has_credentials(core)) {
      ContentFrame frame(box_style(palette::window, 1.0f, 8.0f, margins(16.0f)));
      draw_first_sync_prompt(core, now);
    } else {
      draw_connect_account(app, state);
    }
    return;
  }
  if (page == CardPage::ToConfirm && app.page_cache.swl_to_confirm_count > 0) {
    {
      ContentFrame frame(box_style(palette::selection, 0.0f, 6.0f, {12.0f, 12.0f, 7.0f, 7.0f}));
      draw_swl_banner(app.page_cache.swl_to_confirm_count, app);
    }
    vertical_space(2.0f);
  }
  // A reference into App, one entry per table, so a choice written through it lasts beyond this
  // frame and the empty-list text below reads the same value.
  std::uint64_t& chosen = app.group_chips[static_cast<std::size_t>(table)];
  draw_group_chips(page, chip_labels, counts, chosen);
  vertical_space(2.0f);
  if (page == CardPage::SwlReports) {
    draw_swl_toolbar(app, state, swl_matches);
  } else {
    draw_inbox_toolbar(app, state, log_matches, page == CardPage::ToConfirm);
  }
  if (app.rows.empty()) {
    draw_empty_text(empty_group_text(page, chosen, app.search));
    return;
  }
  // Drawn last because the table takes all the space that is left.
  draw_card_table(app, core, page);
}

}  // namespace quiravel
