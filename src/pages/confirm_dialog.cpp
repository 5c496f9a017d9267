#include "pages/confirm_dialog.hpp"

#include <string>

#include "i18n/tr.hpp"
#include "widgets/format.hpp"
#include "widgets/layout.hpp"
#include "widgets/text.hpp"
#include "widgets/widgets.hpp"

namespace quiravel {
namespace {

// The dialog's content. A first form: title, explanation, the contacts, the check box and the
// buttons; the card-lists work gives it its comparison grid and the report fields.
void draw_confirm_body(std::vector<UploadItem>& items, bool& checked, bool demo_mode, ConfirmAnswer& answer) {
  const ConfirmCounts counts = count_confirm_items(items);
  const std::string count = std::to_string(counts.items) + " " + std::string(tr(counts.confirming ? "eQSL" : "QSO"));
  label(counts.confirming ? trf("Confermare {}?", count) : trf("Inviare {} a eQSL?", count),
        {FontFamily::Semi, 20.0f, palette::text});
  wrapped_label(tr(counts.confirming ? "Confermare significa inviare a eQSL il tuo QSO corrispondente. "
                                       "Il corrispondente riceverà la tua eQSL."
                                     : "Ogni corrispondente riceverà la tua eQSL."),
                muted_look);
  vertical_space(4.0f);
  for (const UploadItem& item : items) {
    label(item.qso.call + "  " + format_qso_when(item.qso) + "  " + item.qso.band,
          {FontFamily::Num, 14.0f, palette::text});
  }
  vertical_space(4.0f);
  if (counts.from_card == 1) {
    checkbox(checked, "Una non coincide con il mio log: l'ho controllata, il collegamento è vero.", "Ho controllato");
  } else if (counts.from_card > 1) {
    // The check box translates its own label, and a filled template has no row of its own:
    // the sentence stands beside a box without a label.
    checkbox(checked, "", "Ho controllato");
    ImGui::SameLine();
    wrapped_label(trf("{} non coincidono con il mio log: le ho controllate, i collegamenti sono veri.", counts.from_card));
  }
  const bool can_send = counts.from_card == 0 || checked;
  if (primary_button(can_send, tr(counts.confirming ? "Conferma su eQSL" : "Invia a eQSL")).clicked) answer.send = true;
  ImGui::SameLine();
  if (button(tr("Annulla")).clicked) answer.cancel = true;
  if (demo_mode) {
    ImGui::SameLine();
    muted_label("Con i dati di esempio non parte nulla.");
  }
}

}  // namespace

ConfirmCounts count_confirm_items(const std::vector<UploadItem>& items) noexcept {
  ConfirmCounts c;
  c.items = items.size();
  for (const UploadItem& item : items) {
    if (item.from_card) ++c.from_card;
    if (item.key) c.confirming = true;
  }
  return c;
}

ConfirmAnswer show_confirm_dialog(std::vector<UploadItem>& items, bool& checked, bool demo_mode) {
  ConfirmAnswer answer;
  bool open = true;
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {22.0f, 22.0f});
  const ModalResponse r = modal(
      "##conferma",
      open,
      [&] {
        draw_confirm_body(items, checked, demo_mode, answer);
        if (answer.send || answer.cancel) open = false;
      },
      ModalOptions{640.0f + 44.0f, 0.0f});
  ImGui::PopStyleVar();
  answer.dismissed = r.dismissed;
  return answer;
}

}  // namespace quiravel
