/*
 * Asks for confirmation and answers through two references of the caller: the buttons set the
 * request and lower the flag, and no reading starts here.
 */
#include "pages/settings/reread_dialog.hpp"

#include "i18n/tr.hpp"
#include "widgets/text.hpp"
#include "widgets/widgets.hpp"

namespace quiravel {

void show_reread_dialog(InboxRequest& inbox_request, bool& open) {
  // Stands before the style push, so that push and pop stay paired.
  if (!open) return;
  // The 44 added to the modal's width equals this padding, left plus right.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {22.0f, 22.0f});
  modal(
      "##rileggi", open,
      [&] {
        label(tr("Rileggere tutto l'elenco?"), {FontFamily::Semi, 19.0f, palette::text});
        wrapped_label(tr("Chiede a eQSL l'intera inbox e può servire qualche minuto. Fallo solo se vedi differenze "
                         "con il sito. Le immagini salvate restano."));
        if (primary_button(true, tr("Rileggi tutto")).clicked) {
          inbox_request = InboxRequest::Full;
          open = false;
        }
        ImGui::SameLine();
        if (button(tr("Annulla")).clicked) open = false;
      },
      ModalOptions{420.0f + 44.0f, 0.0f});
  ImGui::PopStyleVar();
}

}  // namespace quiravel
