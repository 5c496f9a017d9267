/*
 * Shows the modal dialog that lists contacts before they are sent and reports what the user chose
 * in that frame. On each frame the body counts the items, picks its wording from the counts, draws
 * the editable grid in a scroll area and ends with the buttons. The items and the check box belong
 * to the caller and are changed in place, so edits survive from frame to frame. Nothing is sent
 * here: the answer only carries the flags back.
 */
#include "pages/cards/confirm_dialog.hpp"

#include <algorithm>
#include <string>

#include <imgui.h>

#include "i18n/tr.hpp"
#include "widgets/format.hpp"
#include "widgets/layout.hpp"
#include "widgets/text.hpp"
#include "widgets/widgets.hpp"

namespace quiravel {
namespace {

// The modal is 44 wider than this, 684 in all, to make room for the window padding of 22 on each
// side.
constexpr float body_width = 640.0f;
constexpr float list_max_height = 300.0f;
// Shared by the report field and item_list_height, so that the computed height follows the field
// when the margins change.
const ImVec2 report_margins{6.0f, 3.0f};
constexpr TextLook small_muted{FontFamily::Proportional, 12.5f, palette::muted};
constexpr TextLook grid_value{FontFamily::Num, 14.0f, palette::text};

// The header row and one row per item: call, time, band, mode, the report that will be sent
// (editable) and where the data come from.
void qso_compare_grid(std::vector<UploadItem>& items) {
  // The first TableNextColumn of a new table also opens its first row. These are ordinary cells,
  // so they scroll away with the list.
  for (const std::string_view head : {"Nominativo", "QSO (UTC)", "Banda", "Modo", "Rapporto", "Dati presi da"}) {
    ImGui::TableNextColumn();
    label(tr(head), small_muted);
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    Qso& q = items[i].qso;
    // Ids go by position, since two items may carry the same call.
    ImGui::PushID(static_cast<int>(i));
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    label(q.call, {FontFamily::Num, 15.5f, palette::text});
    ImGui::TableNextColumn();
    label(format_qso_when(q), grid_value);
    ImGui::TableNextColumn();
    label(q.band, grid_value);
    ImGui::TableNextColumn();
    // The submode is the more precise name when there is one: a contact with mode MFSK and submode
    // FT4 is shown as FT4.
    label(q.submode.empty() ? q.mode : q.submode, grid_value);
    ImGui::TableNextColumn();
    // Writes straight into the item, so what is typed here is the report the caller gets back.
    text_field("rapporto " + std::to_string(i), q.rst_sent,
               {.width = 48.0f, .max_chars = report_max_chars, .margins = report_margins});
    ImGui::TableNextColumn();
    if (items[i].from_card) {
      badge("eQSL ricevuta", palette::orange, palette::orange_fill);
    } else {
      badge("Tuo log", palette::green, palette::green_fill);
    }
    ImGui::PopID();
  }
}

// The scroll area's content: a grid of six columns the full width, 18 points between columns
// and 6 between rows.
void draw_confirm_item_list(std::vector<UploadItem>& items) {
  // Padding applies on both sides of a cell, so 9 and 3 give the gaps of 18 and 6.
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, {9.0f, 3.0f});
  // EndTable may only follow a BeginTable that returned true, while the style pop has to happen
  // either way.
  if (ImGui::BeginTable("##contatti", 6, ImGuiTableFlags_SizingStretchProp)) {
    qso_compare_grid(items);
    ImGui::EndTable();
  }
  ImGui::PopStyleVar();
}

// The height the grid needs: a header line and one field-high line per item, each with the
// rows' spacing.
float item_list_height(std::size_t items) {
  const float header = 12.5f + 6.0f;
  // With margins of 3 a row takes 26.5 and the fixed part 22.5, so 3 items need 102. Ten items
  // need 287.5 and still fit under the 300 limit; eleven need 314 and make the list scroll.
  const float row = 14.5f + 2.0f * report_margins.y + 6.0f;
  return header + row * static_cast<float>(items) + 4.0f;
}

// Demo mode only adds the notice: the send button works as usual and still sets `answer.send`.
void draw_confirm_dialog_buttons(const ConfirmCounts& counts, bool checked, bool demo_mode, ConfirmAnswer& answer) {
  const float row_height = ImGui::GetFrameHeight();
  ImGui::BeginGroup();
  const float top = ImGui::GetCursorPosY();
  // SameLine puts the cursor back at the line's own height, so each item has to be centred again
  // before it is drawn. In a row of 32 an item of 24 moves down by 4; an item taller than the row
  // stays at the top.
  const auto centre = [&](float item_height) { ImGui::SetCursorPosY(top + std::max(0.0f, (row_height - item_height) * 0.5f)); };
  const std::string send(tr(counts.confirming ? "Conferma su eQSL" : "Invia a eQSL"));
  centre(primary_button_size(send).y);
  if (primary_button(confirm_can_send(counts, checked), send).clicked) answer.send = true;
  ImGui::SameLine();
  const std::string cancel(tr("Annulla"));
  centre(button_size(cancel).y);
  if (button(cancel).clicked) answer.cancel = true;
  if (demo_mode) {
    ImGui::SameLine();
    centre(ImGui::GetTextLineHeight());
    muted_label("Con i dati di esempio non parte nulla.");
  }
  ImGui::EndGroup();
}

void draw_confirm_dialog_body(std::vector<UploadItem>& items, bool& checked, bool demo_mode, ConfirmAnswer& answer) {
  const ConfirmCounts counts = count_confirm_items(items);
  // An invisible item that keeps the window at full width even when the texts are short.
  ImGui::Dummy({body_width, 0.0f});
  label(confirm_title(counts), {FontFamily::Semi, 20.0f, palette::text});
  wrapped_label(tr(counts.confirming ? "Confermare significa inviare a eQSL il tuo QSO corrispondente. "
                                       "Il corrispondente riceverà la tua eQSL."
                                     : "Ogni corrispondente riceverà la tua eQSL."),
                muted_look, body_width);
  vertical_space(4.0f);
  // Flattened: Tab goes through the report fields before the check box and the buttons.
  ImGui::BeginChild("##elenco", {body_width, std::min(item_list_height(items.size()), list_max_height)}, false,
                    ImGuiWindowFlags_NavFlattened);
  draw_confirm_item_list(items);
  ImGui::EndChild();
  vertical_space(4.0f);
  // With every item backed by the log there is no box, and confirm_can_send ignores `checked`.
  if (counts.from_card > 0) checkbox_shown(checked, confirm_check_text(counts.from_card), tr("Ho controllato"));
  draw_confirm_dialog_buttons(counts, checked, demo_mode, answer);
}

}  // namespace

// The two properties are counted independently, and a single item with a key switches the whole
// dialog to the confirming texts. Three items, one of them keyed and taken from a card, give 3, 1
// and true.
ConfirmCounts count_confirm_items(const std::vector<UploadItem>& items) noexcept {
  ConfirmCounts c;
  c.items = items.size();
  for (const UploadItem& item : items) {
    if (item.from_card) ++c.from_card;
    if (item.key) c.confirming = true;
  }
  return c;
}

std::string confirm_title(const ConfirmCounts& counts) {
  const std::string count = std::to_string(counts.items) + " " + std::string(tr(counts.confirming ? "eQSL" : "QSO"));
  return counts.confirming ? trf("Confermare {}?", count) : trf("Inviare {} a eQSL?", count);
}

// One item has a sentence of its own because the whole wording changes in the singular, not just
// the number.
std::string confirm_check_text(std::size_t from_card) {
  if (from_card == 0) return {};
  if (from_card == 1) return std::string(tr("Una non coincide con il mio log: l'ho controllata, il collegamento è vero."));
  return trf("{} non coincidono con il mio log: le ho controllate, i collegamenti sono veri.", from_card);
}

ConfirmAnswer show_confirm_dialog(std::vector<UploadItem>& items, bool& checked, bool demo_mode) {
  ConfirmAnswer answer;
  bool open = true;
  // Window padding is read when the window begins, so it is pushed before the modal and popped
  // after it.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {22.0f, 22.0f});
  const ModalResponse r = modal(
      "##conferma",
      open,
      [&] {
        draw_confirm_dialog_body(items, checked, demo_mode, answer);
        // Either button closes the modal from inside its own content; a dismissal is reported by
        // the modal itself and kept apart from cancel.
        if (answer.send || answer.cancel) open = false;
      },
      ModalOptions{body_width + 44.0f, 0.0f});
  ImGui::PopStyleVar();
  answer.dismissed = r.dismissed;
  return answer;
}

}  // namespace quiravel
