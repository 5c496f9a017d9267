/*
 * Draws the settings in two columns under the page header and turns the user's input into changes
 * of the locked state, or into requests left in the App. Timing values are edited on a copy taken
 * afresh for each draw, then clamped and written back once both sections that share it are done.
 * Timing and language changes mark the settings dirty only when a value differs. Buttons that
 * exchange the open data are held back while a job runs. The box of pace rules is a separate entry
 * point that shows the same rules without editing them.
 */
#include "pages/settings/settings_page.hpp"

#include <algorithm>
#include <filesystem>
#include <string>

#include <imgui.h>

#include "app/language_choice.hpp"
#include "app/page_header.hpp"
#include "core/accounts.hpp"
#include "core/state_files.hpp"
#include "demo/demo.hpp"
#include "i18n/tr.hpp"
#include "model/text.hpp"
#include "pages/downloads/pace_panel.hpp"
#include "pages/settings/account_form.hpp"
#include "pages/settings/settings_rules.hpp"
#include "platform/files.hpp"
#include "platform/folders.hpp"
#include "platform/opener.hpp"
#include "widgets/card_preview.hpp"
#include "widgets/layout.hpp"
#include "widgets/text.hpp"
#include "widgets/widgets.hpp"

namespace quiravel {
namespace {

constexpr std::string_view program_version = "1.0.0";

void draw_account_section(App& app, Locked& state) {
  if (state->login_failed) {
    wrapped_label(tr("eQSL non ha accettato i dati. Correggili e salva per riprovare."),
                  {FontFamily::Proportional, 14.5f, palette::error_text});
  }
  draw_account_form(app, state);
  // The link is drawn only when both earlier tests hold. It comes after the form, so the blank
  // form it creates appears at the next draw. With two accounts the new index is 2, one past the
  // last entry, which marks an account still to be added.
  if (!state->settings.accounts.empty() && !state->demo_mode && link_button("Aggiungi un altro account").clicked) {
    app.account_form = AccountForm{{}, {}, {}, state->settings.accounts.size()};
  }
}

void draw_images_folder_row(const std::filesystem::path& folder, App& app, Opener& opener) {
  // Choosing a folder is only requested here; the action is left in the App instead of being run
  // in the middle of drawing.
  if (button(tr("Cambia…")).clicked) app.pending_file_action = PendingFileAction{ChooseImagesFolder{}};
  ImGui::SameLine();
  if (button(tr("Apri")).clicked) {
    (void)create_folders(folder);  // a folder that cannot be made is opened anyway
    // With an error_code, absolute() reports a filesystem error through it rather than by an
    // exception that would break off the frame.
    std::error_code ec;
    (void)opener.open_path(std::filesystem::absolute(folder, ec));
  }
}

void draw_images_folder_section(App& app, Locked& state, Opener& opener) {
  const std::filesystem::path folder = images_folder(state);
  // The path's UTF-8 comes as char8_t, so the label is given a view of the same bytes as char.
  // That view points into `bytes`, which must outlive the call.
  const std::u8string bytes = folder.u8string();
  wrapped_label(to_valid_utf8({reinterpret_cast<const char*>(bytes.data()), bytes.size()}), muted_look);
  draw_images_folder_row(folder, app, opener);
}

// A word between the fields of a row, on the fields' text line.
void row_word(std::string_view shown, ImU32 colour = palette::text) {
  // Lowers the plain text to the baseline of the framed fields beside it.
  ImGui::AlignTextToFramePadding();
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  // The end pointer is needed because a string_view need not end in a zero byte. This call also
  // takes no format, so a "%" is shown as it is.
  ImGui::TextUnformatted(shown.data(), shown.data() + shown.size());
  ImGui::PopStyleColor();
}

// The cap comes before the cast, so a stored 4000000000 becomes 1000 and not a negative number.
int as_int(std::uint32_t v) { return static_cast<int>(std::min<std::uint32_t>(v, 1000)); }
// A negative value becomes 0 instead of wrapping round to a huge unsigned one.
std::uint32_t as_u32(int v) { return static_cast<std::uint32_t>(std::max(v, 0)); }

void draw_batch_row(Rules& rules) {
  int batch = as_int(rules.batch);
  int every = as_int(rules.every_hours);
  drag_int("blocco", batch, 20, 300, 5.0f);
  ImGui::SameLine();
  row_word(tr("ogni"));
  ImGui::SameLine();
  drag_int("ore", every, 1, 24, 0.25f, tr(" ore"));
  ImGui::SameLine();
  // The click changes the two local copies, so it has to come before they are stored below. The
  // figures in the label and those assigned must be kept equal.
  if (hover_text(button(trf("{} ogni {} ore", 200, 3)), "Il valore consigliato").clicked) {
    batch = 200;
    every = 3;
  }
  rules.batch = as_u32(batch);
  rules.every_hours = as_u32(every);
}

void draw_window_hours_row(Rules& rules) {
  ImGui::BeginDisabled(!rules.use_window);
  // The remainder brings any stored hour into 0 to 23 for display: 24 shows as 0 and 25 as 1.
  int from = as_int(rules.from % 24);
  int to = as_int(rules.to % 24);
  row_word(tr("Dalle"));
  ImGui::SameLine();
  drag_int("dalle", from, 0, 23, 0.25f, ":00");
  ImGui::SameLine();
  row_word(tr("alle"));
  ImGui::SameLine();
  drag_int("alle", to, 0, 23, 0.25f, ":00");
  ImGui::SameLine();
  row_word(tr("ora del PC"), palette::muted);
  ImGui::EndDisabled();
  // With the time window off the fields are disabled and the stored hours stay untouched, so
  // merely drawing the row does not alter them.
  if (rules.use_window) {
    rules.from = as_u32(from);
    rules.to = as_u32(to);
  }
}

void draw_timing_section(TimingCopy& copy) {
  Rules& rules = copy.rules;
  // Keeps 90 free to the right of the slider but holds it at 120 or more: 300 available gives 210,
  // and 180 gives 120.
  const float slider_width = std::max(ImGui::GetContentRegionAvail().x - 90.0f, 120.0f);
  label(tr("Secondi tra una cartolina e l'altra"));
  int gap = std::clamp(as_int(rules.gap_secs), 11, 60);
  slider_int("Secondi tra una cartolina e l'altra", gap, 11, 60, " s", slider_width);
  // Only a moved slider writes: a stored value outside the range is clamped by the write-back.
  if (gap != std::clamp(as_int(rules.gap_secs), 11, 60)) rules.gap_secs = as_u32(gap);
  hint_label("eQSL chiede di restare sotto le 6 al minuto: il minimo qui è 11 secondi.");
  label(tr("Blocco di cartoline"));
  draw_batch_row(rules);
  // The hint is computed from clamped rules, so it quotes what the write-back will store even
  // while the copy is still out of range.
  const Rules shown = clamp_rules(rules);
  wrapped_label(trf("Un blocco di {} si scarica in circa {} minuti, poi il programma aspetta che passino le {} ore. "
                    "eQSL chiede di non scaricare intere inbox senza dare un numero: il blocco è una scelta di "
                    "questo programma.",
                    shown.batch, batch_minutes(shown), shown.every_hours),
                {FontFamily::Proportional, 12.5f, palette::muted});
  // Drawn before the hours, so a tick enables or disables them in the same frame.
  checkbox(rules.use_window, "Scarica solo in una fascia oraria", "Fascia oraria");
  draw_window_hours_row(rules);
}

void draw_sync_section(TimingCopy& copy, App& app, const CoreState& state, Instant now) {
  // The closed box shows the stored number of hours even when it is not among the choices: 8 would
  // be shown there, with no entry marked, and would stay until another is picked.
  combo("auto", auto_sync_text(copy.auto_sync_hours), 220.0f, [&] {
    for (const std::uint32_t hours : {0u, 6u, 12u, 24u}) {
      if (combo_entry(auto_sync_text(hours), copy.auto_sync_hours == hours)) copy.auto_sync_hours = hours;
    }
  });
  checkbox(copy.auto_queue, "Metti in coda le immagini delle nuove eQSL", "Coda automatica");
  const bool enabled = reread_enabled(state, now);
  const Response r = button(tr("Rileggi tutto l'elenco…"), enabled);
  if (enabled) hover_text(r, "Trova anche le eQSL cancellate o rifiutate sul sito");
  // Only opens the question; the request for a full re-read is made by the dialog's own button.
  if (r.clicked && enabled) app.reread_dialog_open = true;
}

// A button that changes which data are open: it waits while a job runs (the job's result
// would be dropped) and says so.
bool data_change_button(std::string_view italian, bool idle) {
  // The text is translated here, so callers pass the Italian one without tr().
  const Response r = button(tr(italian), idle);
  if (!idle) hover_text(r, "Aspetta la fine della richiesta in corso");
  return r.clicked;
}

void draw_sample_data_section(App& app, Locked& state, Instant now) {
  const bool idle = !state->job_label;
  // Ends up true only when the data were really exchanged; a press that the core refuses leaves it
  // false.
  bool clicked = false;
  if (state->demo_mode) {
    label(tr("Stai usando dati inventati."));
    // The core is called only on a click, and a refusal leaves the form and the selection as they
    // are. After a success the form is dropped, so that it is filled again from the account now
    // active.
    if (data_change_button("Torna ai miei dati", idle) && leave_sample_data(state)) {
      app.account_form.reset();
      clicked = true;
    }
  } else {
    hint_label("Per provare il programma senza collegarti. I tuoi dati non cambiano.");
    // Refused, with an error line, when the account's own data could not be saved first.
    clicked = data_change_button("Apri gli esempi", idle) && enter_sample_data(state, now) == DemoEntry::Opened;
  }
  // The selection was made among the data just replaced, so it must not carry over to the new
  // ones.
  if (clicked) app.clear_selection();
}

void draw_language_section(Locked& state) {
  // The combo edits a copy, so a change can be told from picking the language already set.
  std::string copy = state->settings.language;
  const Language automatic = automatic_language();
  combo("lingua", language_display_name(copy, automatic), 220.0f, [&] {
    for (const std::string_view code : {"", "it", "en", "es"}) {
      if (combo_entry(language_display_name(code, automatic), copy == code)) copy = code;
    }
  });
  if (copy != state->settings.language) {
    state->settings.language = copy;
    // Takes effect at once: the help section, drawn later in the same frame, looks for the manual
    // in the new language.
    set_language(language_for_setting(copy));
    state->settings_dirty = true;
    ++state->data_version;
  }
  hint_label("Automatica: la lingua scelta durante l'installazione, altrimenti quella di Windows.");
}

void draw_help_section(Opener& opener) {
  // Looked up each time the section is drawn, so the button follows both the language and the
  // files present.
  const std::optional<std::filesystem::path> manual = find_manual(program_file(), current_language());
  if (!manual) {
    hint_label("Il manuale (PDF) viene installato insieme al programma e si trova anche nel menu Start.");
  } else {
    hint_label("Il manuale spiega passo per passo tutte le schermate.");
    if (button(tr("Apri il manuale")).clicked) (void)opener.open_path(*manual);
  }
  muted_labelf("Versione {}", program_version);
}

void draw_settings_sections(App& app, Locked& state, Instant now, Opener& opener, int column) {
  if (column == 0) {
    section_frame("Account eQSL", [&] { draw_account_section(app, state); });
    section_frame("Cartella delle cartoline", [&] { draw_images_folder_section(app, state, opener); });
    return;
  }
  TimingCopy copy = timing_copy(state->settings);
  section_frame("Tempi delle immagini", [&] { draw_timing_section(copy); });
  section_frame("Aggiornamento dell'elenco", [&] { draw_sync_section(copy, app, *state, now); });
  // Must stay between the sections that edit the copy and the sample-data section. The latter can
  // exchange the open data, and values copied before that must not be written over what comes with
  // them.
  if (write_back_timing(copy, state->settings)) state->settings_dirty = true;
  section_frame("Dati di esempio", [&] { draw_sample_data_section(app, state, now); });
  section_frame("Lingua", [&] { draw_language_section(state); });
  section_frame("Aiuto", [&] { draw_help_section(opener); });
}

}  // namespace

void draw_settings_page(App& app, Locked& state, Instant now, Opener& opener) {
  draw_page_header(Page::SettingsPage, *state, now);
  // Flattened: Tab goes on from the page header into the page.
  ImGui::BeginChild("##impostazioni", {0.0f, 0.0f}, false, ImGuiWindowFlags_NavFlattened);
  equal_columns("colonne-impostazioni", 2,
                [&](int column) { draw_settings_sections(app, state, now, opener, column); });
  ImGui::EndChild();
}

void draw_pace_rules_box(Locked& state) {
  const float width = ImGui::GetContentRegionAvail().x;
  // Taken before Dummy moves the cursor on. Dummy reserves the strip 7 high, and the band is then
  // painted into it through the draw list, which does not move the cursor.
  const ImVec2 top = ImGui::GetCursorScreenPos();
  ImGui::Dummy({width, 7.0f});
  paint_airmail_band(*ImGui::GetWindowDrawList(), top, {top.x + width, top.y + 7.0f});
  vertical_space(4.0f);
  label(tr("Come rispetta i tempi di eQSL"), {FontFamily::Semi, 18.0f, palette::text});
  // Refers into the settings, so it is used up before the button below may open the sample data.
  // The gap, batch and hours shown are the stored ones; the rows "1" and "0" are fixed.
  const Rules& rules = state->settings.rules;
  draw_pace_fact_row(std::to_string(rules.gap_secs) + " s",
                     tr("tra una cartolina e l'altra. Il limite di eQSL è una ogni 10 secondi."));
  draw_pace_fact_row("1", tr("richiesta alla volta, mai due insieme."));
  draw_pace_fact_row("0", tr("doppioni: un'immagine già salvata non viene richiesta di nuovo."));
  draw_pace_fact_row(std::to_string(rules.batch),
                     trf("cartoline al massimo ogni {} ore, poi una pausa. Puoi cambiarlo.", rules.every_hours));
  vertical_space(8.0f);
  if (data_change_button("Prova con dati di esempio", !state->job_label)) {
    (void)enter_sample_data(state, state.services().clocks->utc_now());
  }
}

}  // namespace quiravel
