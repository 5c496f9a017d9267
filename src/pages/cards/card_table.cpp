/*
 * Draws the card table and supplies the row, cell and header pieces it is built from.
 * draw_card_table opens the table, draws the header row, applies a pending scroll and then builds
 * the rows in view, turning each entry of app.rows into a position in the card list. Clicks and
 * ticks are stored in App by match key, while scrolling and the selection highlight use the row
 * index. Row height ties the pieces together: the clipper, the scroll arithmetic and the vertical
 * centring all take it from table_row_step, so rows must come out exactly that high.
 */
#include "pages/cards/card_table.hpp"

#include <algorithm>
#include <array>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/table_steps.hpp"
#include "i18n/tr.hpp"
#include "model/keys.hpp"
#include "model/text.hpp"
#include "widgets/format.hpp"
#include "widgets/palette.hpp"
#include "widgets/registry.hpp"
#include "widgets/text.hpp"
#include "widgets/widgets.hpp"

namespace quiravel {
namespace {

constexpr TextLook figures{FontFamily::Num, 14.0f, palette::text};

void centre_in_header(float height) {
  // Content of 26 points in the 30-point header moves down by 2. Anything taller than the header
  // stays at the top instead of moving above it.
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + std::max(0.0f, (table_header_height - height) * 0.5f));
}

// "%d/%m/%y" of a received date.
std::string short_date(const Date& d) {
  std::string out;
  append_decimal(out, static_cast<unsigned>(d.day()), 2);
  out += '/';
  append_decimal(out, static_cast<unsigned>(d.month()), 2);
  out += '/';
  const int year = static_cast<int>(d.year());
  // The remainder keeps the sign of the year, so adding 100 and reducing again holds the result
  // within 0 to 99: 2024 gives 24 and -5 gives 95. Without that a negative year would turn into a
  // huge unsigned number.
  append_decimal(out, static_cast<std::uint64_t>(((year % 100) + 100) % 100), 2);
  return out;
}

// The header tick box: ticked when every visible row is ticked. Ticking it ticks exactly the
// visible rows; unticking it empties the ticked set.
void select_all_header(App& app, const CardList& cards) {
  // With no visible rows the box is unticked. When nothing is ticked the loop is skipped and no
  // keys are built; otherwise it ends at the first visible row that is not ticked.
  bool all = !app.rows.empty();
  if (!app.chosen_rows.empty()) {
    std::string key;
    for (const std::size_t i : app.rows) {
      if (i >= cards.size()) continue;
      key.clear();
      append_qso_match_key(key, cards[i].qso);
      if (!app.chosen_rows.contains(key)) {
        all = false;
        break;
      }
    }
  } else {
    all = false;
  }
  if (!select_all_box(all, "Scegli tutte")) return;
  // Cleared in both cases, so ticks on rows hidden by the current group or search are dropped as
  // well.
  app.chosen_rows.clear();
  if (all) add_card_keys_to_set(app.chosen_rows, app.rows, cards);
}

}  // namespace

void centre_in_row(float height) {
  // Centres within the full row step, spacing included, and not within table_row_height alone:
  // with a spacing of 4 the step is 38, and a 26-point box moves down by 6.
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + std::max(0.0f, (table_row_step() - height) * 0.5f));
}

void text_cell(std::string_view shown, const TextLook& look) {
  // The line height is taken as the font size plus 4 points, so 14-point figures are centred as
  // 18.
  centre_in_row(look.size + 4.0f);
  label(shown, look);
}

void badge_cell(const CardLabel& l) {
  centre_in_row(badge_shown_size(l.text).y);
  // The badge is fitted to the width left in the cell, so call this with the cursor already in its
  // column.
  fitted_badge_shown(l.text, l.colour, l.fill, ImGui::GetContentRegionAvail().x);
}

void qso_cells(const Qso& qso, bool long_date) {
  ImGui::TableNextColumn();
  text_cell(long_date ? format_qso_when(qso) : format_day_month_time(qso.when), figures);
  ImGui::TableNextColumn();
  text_cell(qso.band, figures);
  ImGui::TableNextColumn();
  text_cell(effective_mode(qso), figures);
}

bool select_all_box(bool& all, std::string_view italian_name) {
  centre_in_header(26.0f);
  // The box changes the caller's flag in place, so after a true result that flag already holds the
  // new state.
  const Response r = checkbox(all, "", italian_name);
  hover_text(r, italian_name);
  return r.changed;
}

bool begin_row_table(const std::string& id, int columns) {
  vertical_space(4.0f);
  // The vertical spacing is passed through unchanged because table_row_step reads it. The zero
  // vertical cell padding adds nothing to a row, which lets the row keep the height the clipper
  // expects.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {8.0f, ImGui::GetStyle().ItemSpacing.y});
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, {4.0f, 0.0f});
  const ImGuiTableFlags flags = ImGuiTableFlags_ScrollY | ImGuiTableFlags_RowBg | ImGuiTableFlags_NoPadOuterX |
                                ImGuiTableFlags_BordersInnerH | ImGuiTableFlags_SizingFixedFit;
  if (!ImGui::BeginTable(id.c_str(), columns, flags, ImGui::GetContentRegionAvail())) {
    // end_row_table is not called on this path, so both style values have to be popped here.
    ImGui::PopStyleVar(2);
    return false;
  }
  // ImGui needs the freeze to be set before the first row begins.
  ImGui::TableSetupScrollFreeze(0, 1);
  return true;
}

void end_row_table() {
  ImGui::EndTable();
  ImGui::PopStyleVar(2);
}

void for_rows_in_view(std::size_t count, const std::function<void(std::size_t)>& row) {
  ImGuiListClipper clipper;
  // Given a fixed height, the clipper can work out the visible range without measuring a row.
  // Content that made a row taller would put the rows and the scroll range out of step.
  clipper.Begin(static_cast<int>(count), table_row_step());
  while (clipper.Step()) {
    for (int r = clipper.DisplayStart; r < clipper.DisplayEnd; ++r) {
      ImGui::TableNextRow(0, table_row_step());
      ImGui::TableNextColumn();
      row(static_cast<std::size_t>(r));
    }
  }
}

void call_cell(std::string_view call) {
  ImGui::TableNextColumn();
  centre_in_row(call_label_size(call) + 4.0f);
  call_label(call);
}

void row_select_and_tick(App& app, const std::string& key, std::string_view label_shown, bool is_selected) {
  // The whole row is one selectable behind its cells; the tick box above it takes its own
  // clicks, so ticking never selects. The selectable reaches half the item spacing above and
  // below itself, so placed half a spacing down its band fills exactly its own row.
  const ImVec2 cell = ImGui::GetCursorPos();
  // The offset is half the item spacing: with a spacing of 4, (38 - 34) * 0.5 = 2.
  ImGui::SetCursorPosY(cell.y + (table_row_step() - table_row_height) * 0.5f);
  // The label is the same on every row, so the caller must have pushed an ID of its own for the
  // row. Allowing overlap is what lets the tick box on top receive its clicks.
  if (ImGui::Selectable("##riga", is_selected, ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowItemOverlap,
                        {0.0f, table_row_height})) {
    app.selected = key;
  }
  // The hover test and the recording both refer to the last item, so they must stay ahead of the
  // tick box.
  if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  record_last_item(WidgetKind::Row, label_shown, key, is_selected);
  // Back to the start of the cell, so that the tick box lies over the selectable instead of below
  // it.
  ImGui::SetCursorPos(cell);
  bool ticked = app.chosen_rows.contains(key);
  centre_in_row(26.0f);
  if (checkbox_shown(ticked, "", key).changed) {
    if (ticked) {
      app.chosen_rows.insert(key);
    } else {
      app.chosen_rows.erase(key);
    }
  }
}

float table_row_step() { return table_row_height + ImGui::GetStyle().ItemSpacing.y; }

void scroll_row_into_view(std::size_t row) {
  // Just enough to bring the row into view below the frozen header.
  const float step = table_row_step();
  const float top = static_cast<float>(row) * step;
  const float view = ImGui::GetWindowHeight() - table_header_height;
  const float y = ImGui::GetScrollY();
  if (top < y) {
    ImGui::SetScrollY(top);
  } else if (top + step > y + view) {
    ImGui::SetScrollY(top + step - view);
  }
}

CardLabel comparison_label(CardPage page, const AccountData& data, std::size_t position,
                           const std::vector<LogMatch>& log_matches, const std::vector<SwlMatch>& swl_matches,
                           bool wide) {
  // A position outside the card list gives an empty label.
  if (position >= data.cards.size()) return {};
  const Card& card = data.cards[position];
  // A sent confirmation comes before the empty-log test, so such a card shows its state even
  // without a log.
  if (page == CardPage::Inbox || card.sent_at) return card_status_label(card);
  if (data.log.empty()) return {std::string(tr("Manca il log")), palette::muted, palette::widget_fill};
  const SwlMatch swl = swl_match_at(swl_matches, position);
  // On the SWL page a card whose match says NotSwl falls back to the comparison with the log.
  CardLabel l = page == CardPage::SwlReports && swl.kind != SwlMatchKind::NotSwl
                    ? swl_match_label(swl, data)
                    : log_match_label(log_match_at(log_matches, position));
  if (!wide) {
    // The cut works on the translated text: "Nel tuo log, 5 min" becomes "Nel tuo log", and a text
    // without a comma stays whole. State labels have returned before this point and are not cut.
    if (const auto comma = l.text.find(','); comma != std::string::npos) l.text.resize(comma);
  }
  return l;
}

ImageCell image_cell(const Card& card, bool fetching, bool queued) noexcept {
  // The order decides what shows when several apply: a stored image wins over everything, and an
  // earlier error stays hidden while the card is being fetched or waits in the queue.
  if (card.image) return {"Scaricata", palette::green};
  if (fetching) return {"In arrivo", palette::accent};
  if (queued) return {"In coda", palette::accent};
  if (card.image_error) return {"Non c'è", palette::error_text};
  return {};
}

void sortable_header(std::string_view italian_label, std::uint64_t column, SortState& sort) {
  const std::string_view shown = tr(italian_label);
  const bool current = sort.column == column;
  const TextLook look{FontFamily::Semi, 12.5f, current ? palette::text : palette::muted};
  const ImVec2 t = text_size(shown, look);
  centre_in_header(t.y);
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  ImGui::PushID(static_cast<int>(column));
  // The invisible button takes the clicks and the text is painted over it at the saved position.
  // On the sort column it is 16 points wider, so that the arrow can be clicked too. The pushed
  // column number keeps the identical button labels apart.
  const bool clicked = ImGui::InvisibleButton("##ordina", {t.x + (current ? 16.0f : 0.0f), t.y});
  ImGui::PopID();
  if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  record_last_item(WidgetKind::Header, shown, {}, current);
  ImDrawList& painter = *ImGui::GetWindowDrawList();
  paint_text(painter, pos, shown, look);
  if (current) {
    const ImVec2 c{pos.x + t.x + 8.0f, pos.y + t.y * 0.5f};
    const ImU32 colour = ImGui::GetColorU32(palette::text);
    if (sort.descending) {
      painter.AddTriangleFilled({c.x - 4.0f, c.y - 3.0f}, {c.x + 4.0f, c.y - 3.0f}, {c.x, c.y + 3.0f}, colour);
    } else {
      // The corners run clockwise, as in the other arrow, which is the order ImGui needs for
      // smooth edges on filled shapes.
      painter.AddTriangleFilled({c.x - 4.0f, c.y + 3.0f}, {c.x, c.y - 3.0f}, {c.x + 4.0f, c.y + 3.0f}, colour);
    }
  }
  if (!clicked) return;
  if (current) {
    sort.descending = !sort.descending;
  } else {
    // A newly chosen column starts ascending, except 1 and 4, the contact time and the received
    // date, which start descending.
    sort = {column, column == 1 || column == 4};
  }
}

void draw_card_table(App& app, CoreState& state, CardPage page) {
  const AccountData& data = *state.account_data;
  const CardList& cards = data.cards;
  const PageCache& cache = app.page_cache;
  const bool wide = ImGui::GetContentRegionAvail().x > 600.0f;
  const std::size_t table = static_cast<std::size_t>(card_table_index(page));
  const std::optional<std::size_t> selected_row = selected_row_position(app, state);
  const bool scroll = app.scroll_to_selected;
  // The request is used up before the table opens, so it is dropped even when the table is not
  // shown or the selected card has no visible row.
  app.scroll_to_selected = false;

  // The wide and narrow forms have different column counts, so each gets its own ID and ImGui
  // keeps their table state apart.
  const std::string id = "cartoline/" + std::to_string(table) + (wide ? "/larga" : "/stretta");
  if (!begin_row_table(id, wide ? 8 : 6)) return;
  const ImGuiTableColumnFlags fixed = ImGuiTableColumnFlags_WidthFixed | ImGuiTableColumnFlags_NoResize;
  // The columns are declared in the order in which the header and the row cells fill them; all
  // three must change together.
  ImGui::TableSetupColumn("##scegli", fixed, 26.0f);
  ImGui::TableSetupColumn("##nominativo", fixed, 90.0f);
  ImGui::TableSetupColumn("##qso", fixed, wide ? 118.0f : 84.0f);
  ImGui::TableSetupColumn("##banda", fixed, 48.0f);
  ImGui::TableSetupColumn("##modo", fixed, 52.0f);
  if (wide) ImGui::TableSetupColumn("##ricevuta", fixed, 66.0f);
  ImGui::TableSetupColumn("##confronto", ImGuiTableColumnFlags_WidthStretch | ImGuiTableColumnFlags_NoResize);
  if (wide) ImGui::TableSetupColumn("##immagine", fixed, 72.0f);

  // The header edits a copy of the sort state, written back once the table is drawn.
  SortState sort = app.sort_states[table];
  ImGui::TableNextRow(ImGuiTableRowFlags_Headers, table_header_height);
  ImGui::TableNextColumn();
  select_all_header(app, cards);
  static constexpr std::array<std::string_view, 7> headers{"Nominativo", "QSO (UTC)", "Banda",   "Modo",
                                                           "Ricevuta",   "Confronto", "Immagine"};
  for (std::uint64_t c = 0; c < headers.size(); ++c) {
    // Skipping keeps the original numbers, so a stored sort column means the same in both widths.
    // The tick box plus seven headers make 8 columns, and without 4 and 6 there are 6.
    if (!wide && (c == 4 || c == 6)) continue;
    ImGui::TableNextColumn();
    sortable_header(c == 5 && page == CardPage::Inbox ? "Stato" : headers[c], c, sort);
  }

  // Placed after the table opens, since the scroll belongs to the table's window, and before the
  // rows are built.
  if (scroll && selected_row) scroll_row_into_view(*selected_row);

  std::string key;
  for_rows_in_view(app.rows.size(), [&](std::size_t r) {
    const std::size_t position = app.rows[r];
    // The row has already begun, so returning here leaves it blank at full height and the rows
    // after it keep their places.
    if (position >= cards.size()) return;
    const Card& card = cards[position];
    key.clear();
    append_qso_match_key(key, card.qso);
    // Using the match key as ID keeps a row's widgets tied to its card when sorting or filtering
    // moves it.
    ImGui::PushID(key.c_str(), key.c_str() + key.size());
    row_select_and_tick(app, key, card.qso.call, selected_row == r);
    call_cell(card.qso.call);
    qso_cells(card.qso, wide);
    if (wide) {
      ImGui::TableNextColumn();
      // A card without a received date still fills its cell, with an empty text, so the next
      // columns stay aligned.
      text_cell(card.received ? short_date(*card.received) : std::string(), {FontFamily::Proportional, 13.5f, palette::muted});
    }
    ImGui::TableNextColumn();
    badge_cell(comparison_label(page, data, position, cache.log_matches, cache.swl_matches, wide));
    if (wide) {
      ImGui::TableNextColumn();
      const bool fetching = state.current_card_key && *state.current_card_key == key;
      const ImageCell img = image_cell(card, fetching, cache.queued_cards.contains(position));
      if (!img.italian.empty()) text_cell(tr(img.italian), {FontFamily::Proportional, 13.5f, img.colour});
    }
    ImGui::PopID();
  });
  end_row_table();
  app.sort_states[table] = sort;
}

}  // namespace quiravel
