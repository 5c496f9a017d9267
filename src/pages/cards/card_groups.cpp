/*
 * Draws the chips that choose a group of cards and supplies their hover texts and the message for
 * an empty table. A chip is known only by its index, so labels, counts, hover texts and the chosen
 * value must all use the same order. The chosen index belongs to the caller and is changed here
 * only by a click.
 */
#include "pages/cards/card_groups.hpp"

#include <imgui.h>

#include "widgets/layout.hpp"
#include "widgets/widgets.hpp"

namespace quiravel {

std::array<std::string_view, card_group_count> card_group_hover_texts(CardPage page) noexcept {
  switch (page) {
    case CardPage::ToConfirm:
      return {"Tutte quelle da confermare",
              "Coincidono con il tuo log: si possono confermare subito",
              "Stesso corrispondente, banda e modo, ma l'orario differisce più di un'ora",
              "Stesso corrispondente alla stessa ora, ma su un'altra banda o un altro modo",
              "Nel tuo log non c'è un QSO con questo nominativo in quei giorni",
              "Già confermate da qui: aspettano che eQSL le registri"};
    case CardPage::SwlReports:
      return {"Tutti i rapporti d'ascolto da confermare",
              "Nel tuo log c'è un QSO su quella banda e con quel modo, entro un'ora: il rapporto è credibile",
              "Nel tuo log eri in aria a quell'ora, ma su un'altra banda o con un altro modo",
              "Nel tuo log non c'è niente in quell'ora",
              "Messi da parte da te",
              "Già confermati da qui: aspettano che eQSL li registri"};
    // The inbox shares the return after the switch, which also gives the function a result for any
    // other value.
    case CardPage::Inbox: break;
  }
  return {"Tutte le eQSL ricevute",
          "Il collegamento è confermato da entrambe le parti",
          "Aspettano la tua conferma",
          "L'immagine non è ancora stata scaricata",
          "Messe da parte da te",
          "Rifiutate o cancellate sul sito eQSL"};
}

bool group_chip_shown(CardPage page, std::size_t chip, std::uint64_t count, std::uint64_t chosen) noexcept {
  if (chip < 4) return true;
  if (chip == 4 && page == CardPage::ToConfirm) return true;
  // An empty group stays visible while it is chosen; otherwise the selected chip would vanish and
  // nothing would show which group the table is on.
  return count > 0 || chosen == chip;
}

void draw_group_chips(CardPage page, const std::array<std::string_view, card_group_count>& labels,
                      const GroupCounts& counts, std::uint64_t& chosen) {
  const auto hovers = card_group_hover_texts(page);
  // Only the horizontal gap changes, to the same 6 that WrapRow is given, so that its wrapping
  // agrees with ImGui's spacing.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {6.0f, ImGui::GetStyle().ItemSpacing.y});
  WrapRow row(6.0f);
  for (std::size_t i = 0; i < card_group_count; ++i) {
    if (!group_chip_shown(page, i, counts[i], chosen)) continue;
    row.place(tab_chip_size(labels[i], counts[i]).x);
    const Response r = tab_chip(chosen == i, labels[i], counts[i]);
    hover_text(r, hovers[i]);
    // Takes effect within the loop: chips after this one are already tested against the new
    // choice, while those before it were drawn with the old one.
    if (r.clicked) chosen = i;
  }
  ImGui::PopStyleVar();
}

std::string_view empty_group_text(CardPage page, std::uint64_t chosen, std::string_view search) noexcept {
  // The search comes first, since the group may hold cards that the search merely hides, and
  // "nothing to confirm" would then be untrue.
  if (!search.empty()) return "Nessuna eQSL corrisponde alla ricerca.";
  if (page == CardPage::SwlReports && chosen == 0) return "Nessun rapporto d'ascolto da confermare.";
  if (page == CardPage::ToConfirm && chosen == 0) return "Tutto a posto: non hai eQSL da confermare.";
  return "Nessuna eQSL in questo gruppo.";
}

}  // namespace quiravel
