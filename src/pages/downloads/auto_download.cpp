// "Scaricamento automatico": whether the worker refills the image queue by itself, how many
// cards the filter chooses, how long they take at the current pace, start and stop, and the
// keep-awake option.
#include <algorithm>
#include <cmath>

#include <imgui.h>
#include <imgui_internal.h>

#include "core/activity.hpp"
#include "model/filter.hpp"
#include "pace/pace.hpp"
#include "pages/downloads/download_estimate.hpp"
#include "pages/downloads/download_page_body.hpp"
#include "pages/downloads/pace_widgets.hpp"
#include "widgets/text.hpp"
#include "widgets/widgets.hpp"

namespace quiravel {
namespace {

// Shows a coloured dot and one of three texts. Off wins over paused: with both set the text is
// "Spento", and the dot is green only when downloading is on and not paused.
void draw_auto_state(bool auto_download, bool paused) {
  const bool running = auto_download && !paused;
  const ImVec2 top_left = ImGui::GetCursorScreenPos();
  const TextLook look{FontFamily::Semi, 15.0f, palette::text};
  const float height = std::max(12.0f, look.size + 4.0f);
  // Draw-list shapes take no room in the layout, so the invisible item after it reserves 12
  // points, which the circle of radius 5.5 centred at 6 fits into.
  ImGui::GetWindowDrawList()->AddCircleFilled({top_left.x + 6.0f, top_left.y + height * 0.5f}, 5.5f,
                                              running ? palette::green : palette::muted);
  ImGui::Dummy({12.0f, height});
  ImGui::SameLine();
  const std::string_view text = !auto_download ? "Spento"
                                : paused       ? "Attivo ma in pausa"
                                               : "Attivo: scarica da solo, anche di notte";
  const std::string_view shown = tr(text);
  const ImVec2 size = text_size(shown, look);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // Painted directly to centre it on the dot's height; the item that follows has the text's width,
  // so the layout knows the space is used.
  paint_text(*ImGui::GetWindowDrawList(), {at.x, top_left.y + std::floor((height - size.y) * 0.5f)}, shown, look);
  ImGui::Dummy({size.x, height});
}

// Offers either stop or start, never both in one frame: after a click the other button appears on
// the next one.
void draw_auto_buttons(Locked& state, std::uint64_t matching) {
  CoreState& st = *state;
  Settings& s = st.settings;
  if (s.auto_download) {
    if (button(tr("Ferma lo scaricamento automatico")).clicked) {
      s.auto_download = false;
      // The count belongs to a single run, so it goes away with it.
      st.auto_run.reset();
      st.settings_dirty = true;
    }
    return;
  }
  const bool ready = usable_account(st);
  const bool enabled = ready && matching > 0;
  const Response r = primary_button(enabled, tr("Avvia lo scaricamento automatico"));
  // A missing account is named before an empty selection, since without one it is the first thing
  // to put right, even when nothing matches the filter.
  if (!enabled) {
    hover_text(r, ready ? "Nessuna cartolina da scaricare con questo filtro" : "Prima collega l'account in Impostazioni");
  }
  if (r.clicked && enabled) {
    // Starting also lifts a pause; otherwise the state line would go straight to "Attivo ma in
    // pausa".
    s.paused = false;
    s.auto_download = true;
    // Remembers how many cards matched at the moment of starting; later changes of `matching` do
    // not alter it here.
    st.auto_run = static_cast<std::size_t>(matching);
    st.settings_dirty = true;
    push_log_and_status(state, LogKind::Success, tr("Scaricamento automatico avviato: lascia il programma aperto."));
  }
}

// The check box edits the setting in place, and the settings are marked as changed only in a frame
// where it was toggled.
void draw_keep_awake(Locked& state) {
  CoreState& st = *state;
  if (checkbox(st.settings.keep_awake, "Tieni acceso il PC mentre scarica (lo schermo può spegnersi)",
               "Tieni acceso il PC")
          .changed) {
    st.settings_dirty = true;
  }
  hint_label(
      "Lascia il programma aperto, anche ridotto a icona. Se chiudi il coperchio del portatile, Windows può "
      "sospenderlo lo stesso.");
  // Follows what is actually in force and not the setting, so the box can be ticked while this
  // line is absent.
  if (st.keeping_awake) {
    label(tr("Il PC resta acceso finché c'è da scaricare."), {FontFamily::Proportional, 12.5f, palette::green});
  }
}

}  // namespace

// `matching` is the number of cards the filter selects, and the count, the estimate and the start
// button all use it, so they agree within a frame. The texts are drawn before the buttons, so a
// click shows in them from the next frame.
void draw_auto_download_section(Locked& state, const DownloadPageView& view, Instant now, std::uint64_t matching) {
  const CoreState& st = *state;
  draw_auto_state(st.settings.auto_download, st.settings.paused);
  // Number and noun are joined first and then put into the sentence: 1 gives "1 cartolina", while
  // 0 and 2 take the plural.
  const std::string count = matching == 1 ? "1 " + std::string(tr("cartolina"))
                                          : std::to_string(matching) + " " + std::string(tr("cartoline"));
  label(trf("Da scaricare: {} ({})", count, filter_summary(st.settings.filter)));
  const Rules& rules = st.settings.rules;
  // The gap is worked out from the rules, the pacer and the present time, so the duration follows
  // the current pace. When no estimate can be given, the link to the pace settings is left out
  // too.
  if (const auto sentence = download_estimate(rules, effective_gap_secs(rules, st.pacer, now), matching)) {
    wrapped_label(*sentence, {FontFamily::Proportional, text_style_face(TextStyle::Small).size, palette::muted});
    // The link is drawn before `open_settings` is tested, so it stays visible without a callback
    // and a click then does nothing.
    if (hover_text(link_button("Cambia il ritmo (fino a 300 ogni ora)"), "Impostazioni, Tempi delle immagini").clicked &&
        view.open_settings) {
      view.open_settings();
    }
  }
  draw_auto_buttons(state, matching);
  draw_keep_awake(state);
}

}  // namespace quiravel
