// "Cosa scaricare": the download filter's bar over an edit copy of the stored filter, with the
// values the waiting cards carry and their counts; the copy is written back when it changed.
#include <cfloat>

#include <algorithm>
#include <cmath>

#include <imgui.h>
#include <imgui_internal.h>

#include "i18n/domain_texts.hpp"
#include "pages/downloads/download_page_body.hpp"
#include "pages/downloads/filter_edit.hpp"
#include "widgets/layout.hpp"
#include "widgets/text.hpp"
#include "widgets/widgets.hpp"

namespace quiravel {
namespace {

constexpr std::size_t band_limit = 30;
constexpr std::size_t mode_limit = 16;
constexpr float caption_width = 78.0f;
constexpr float caption_height = 26.0f;
constexpr float control_spacing = 6.0f;

// A caption at the left and the control's items after it, wrapping under the control.
void filter_row(std::string_view italian_caption, const std::function<void(WrapRow&)>& control) {
  // Chips such as "Tutti" occur in several rows, so the caption scopes their IDs. It is the
  // Italian source text, not the translation, which keeps the IDs the same in every language.
  ImGui::PushID(italian_caption.data(), italian_caption.data() + italian_caption.size());
  const ImVec2 top_left = ImGui::GetCursorScreenPos();
  const std::string_view shown = tr(italian_caption);
  const ImVec2 size = text_size(shown, muted_look);
  paint_text(*ImGui::GetWindowDrawList(), {top_left.x, top_left.y + std::floor((caption_height - size.y) * 0.5f)},
             shown, muted_look);
  // The caption was painted straight onto the draw list and took no layout space. This fixed box
  // reserves it, so the controls of all rows start at the same x, 78 + 6 = 84 pixels in.
  ImGui::Dummy({caption_width, caption_height});
  ImGui::SameLine(0.0f, control_spacing);
  // Inside the group a wrapped line starts at the control's left edge instead of under the
  // caption.
  ImGui::BeginGroup();
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {control_spacing, control_spacing});
  WrapRow row(control_spacing);
  control(row);
  ImGui::PopStyleVar();
  ImGui::EndGroup();
  ImGui::PopID();
}

// A row of chips that each set `field` to one value.
template <class T>
void choice_chips(WrapRow& row, T& field, std::initializer_list<std::pair<std::string_view, T>> choices) {
  for (const auto& [italian, value] : choices) {
    // The row needs the width before the chip is drawn, because it decides here whether the chip
    // still fits on the line.
    row.place(chip_size(italian).x);
    if (chip(field == value, italian).clicked) field = value;
  }
}

void toggle(std::set<std::string>& set, const std::string& name) {
  // erase returns 0 only when the name was absent, so exactly one of the two happens.
  if (!set.erase(name)) set.insert(name);
}

// "Tutti" and the first `limit` options as chips with their counts.
void set_chips(WrapRow& row, std::set<std::string>& set, const std::vector<OptionCount>& options, std::size_t limit) {
  row.place(chip_size("Tutti").x);
  // An empty set stands for no restriction, which is why "Tutti" is lit when nothing is chosen and
  // clears the set when clicked.
  if (chip(set.empty(), "Tutti").clicked) set.clear();
  // The options come sorted, bands from the longest and modes from the most frequent, so the limit
  // cuts off the shortest bands and the rarest modes.
  for (std::size_t i = 0; i < options.size() && i < limit; ++i) {
    const OptionCount& o = options[i];
    row.place(chip_shown_size(o.name, o.count).x);
    if (chip_shown(set.contains(o.name), o.name, o.count).clicked) toggle(set, o.name);
  }
}

void country_search_popup(std::set<std::string>& set, const std::vector<OptionCount>& countries, std::string& search) {
  text_field("cerca-paese", search, {.width = 180.0f, .hint_shown = tr("Cerca")});
  // The hits are positions in the country list, so adding a name to the set below does not disturb
  // this loop.
  for (const std::size_t i : country_search_hits(countries, search)) {
    const OptionCount& o = countries[i];
    // Countries already chosen have their own chip in the row and are not offered twice.
    if (set.contains(o.name)) continue;
    if (button(o.name + "  (" + std::to_string(o.count) + ")").clicked) {
      set.insert(o.name);
      ImGui::CloseCurrentPopup();
    }
  }
}

void country_chips(WrapRow& row, std::set<std::string>& set, const std::vector<OptionCount>& countries,
                   std::string& search) {
  row.place(chip_size("Tutti").x);
  if (chip(set.empty(), "Tutti").clicked) set.clear();
  // Erasing inside the loop would invalidate the iterator it stands on, so the clicked name is
  // copied and removed afterwards.
  std::optional<std::string> removed;
  for (const std::string& name : set) {
    const std::string shown = name + "  \u00D7";
    row.place(chip_shown_size(shown).x);
    if (hover_text(chip_shown(true, shown), "Togli").clicked) removed = name;
  }
  if (removed) set.erase(*removed);
  // The chosen countries are drawn before this return, so they can still be removed when there is
  // no list to pick from.
  if (countries.empty()) {
    const std::string_view shown = tr("Paesi non ancora riconosciuti");
    row.place(text_size(shown, muted_look).x);
    muted_label("Paesi non ancora riconosciuti");
    return;
  }
  row.place(200.0f);
  // The constraint applies to the next window only, so it has to come right before the combo whose
  // popup it caps at 320 pixels in height.
  ImGui::SetNextWindowSizeConstraints({0.0f, 0.0f}, {FLT_MAX, 320.0f});
  combo("paesi", tr("Aggiungi un paese…"), 200.0f, [&] { country_search_popup(set, countries, search); });
}

void draw_country_file_control(CoreState& st, std::uint64_t no_country, std::size_t country_options) {
  ImGui::Dummy({caption_width, 0.0f});
  ImGui::SameLine(0.0f, control_spacing);
  ImGui::BeginGroup();
  // The running job is recognised by its translated label, so this text and the one the job sets
  // must stay the same.
  const bool job_is_country_file = st.job_label && *st.job_label == tr("Scarico l'elenco dei paesi");
  const bool enabled = !st.country_file_requested && !job_is_country_file;
  if (hover_text(button(tr("Scarica l'elenco dei paesi"), enabled), country_file_source_text).clicked && enabled) {
    // The click only raises a flag in the shared state; while it is set, the button stays
    // disabled, which prevents a second request.
    st.country_file_requested = true;
  }
  // With both numbers above zero some countries are already known from the log and only the rest
  // is missing; otherwise the general hint is shown.
  if (no_country > 0 && country_options > 0) {
    muted_labelf("Ora il paese viene dal tuo log; {} cartoline restano senza paese.", no_country);
  } else {
    muted_label("Serve per riconoscere il paese di ogni nominativo. In alternativa reimporta il log con il campo COUNTRY.");
  }
  ImGui::EndGroup();
}

// Criteria are edited in `f` alone, which is the caller's copy; `st` serves the country file
// control. In the status and SWL rows the value 0 means no restriction.
void draw_filter_bar(Filter& f, const FilterOptions& options, std::string& country_search, CoreState& st) {
  filter_row("Stato", [&](WrapRow& row) {
    choice_chips<std::uint8_t>(row, f.status, {{"Tutte", 0}, {"Confermate", 1}, {"Da confermare", 2}});
  });
  filter_row("Bande", [&](WrapRow& row) { set_chips(row, f.bands, options.bands, band_limit); });
  filter_row("Modi", [&](WrapRow& row) { set_chips(row, f.modes, options.modes, mode_limit); });
  filter_row("Paesi", [&](WrapRow& row) { country_chips(row, f.countries, options.countries, country_search); });
  if (!st.country_table) draw_country_file_control(st, options.no_country, options.countries.size());
  filter_row("SWL", [&](WrapRow& row) {
    choice_chips<std::uint8_t>(row, f.swl, {{"Tutte", 0}, {"Senza i rapporti SWL", 1}, {"Solo i rapporti SWL", 2}});
  });
  filter_row("Satellite", [&](WrapRow& /*row*/) {
    checkbox_shown(f.sat_only, trf("Solo collegamenti via satellite ({})", options.satellite), tr("Solo satellite"));
  });
  filter_row("Ordine", [&](WrapRow& row) {
    choice_chips<bool>(row, f.oldest_first, {{"Prima le più recenti", false}, {"Prima le più vecchie", true}});
  });
  vertical_space(2.0f);
  // These numbers were computed for the stored filter before drawing began, so a choice made above
  // shows up in them on the next frame.
  label(trf("Corrispondono {} di {} senza immagine", options.matching, options.without_image),
        {FontFamily::Semi, 14.5f, palette::text});
  if (filter_has_criteria(f)) {
    ImGui::SameLine();
    if (button(tr("Azzera il filtro")).clicked) clear_filter_criteria(f);
  }
}

}  // namespace

void draw_download_filter(const DownloadPageView& view, Locked& state) {
  // The page body refreshes the options before drawing; without them there are no chips or counts
  // to show.
  if (!view.filter_options) return;
  const FilterOptions& options = *view.filter_options;
  // The widgets change a full copy, so the stored filter stays intact until the whole bar has been
  // drawn.
  Filter edited = state->settings.filter;
  section_frame("Cosa scaricare", [&] { draw_filter_bar(edited, options, view.country_search, *state); });
  // Runs on each drawn frame but writes only when the copy differs, so an idle bar neither marks
  // the settings changed nor empties the queue.
  store_download_filter(state, edited);
}

}  // namespace quiravel
