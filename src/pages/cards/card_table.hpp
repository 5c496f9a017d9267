#pragma once
// The table of a card page: a tick box, the call, the contact time, band and mode, the day the
// card arrived, a comparison or state badge and the state of the image, one row per visible
// card in the order of `app.rows`. Only the rows in view are built. Rows are named by their
// card's match key: a click or a tick lands on the card it was made for, never on a row that
// moved under it.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "app/app.hpp"
#include "core/state.hpp"
#include "model/groups.hpp"
#include "pages/cards/card_labels.hpp"
#include "widgets/text.hpp"

namespace quiravel {

// The badge of the comparison (or state) column: the state on the inbox, and for cards whose
// confirmation was sent; "Manca il log" with an empty log; else the air-time check on the SWL
// page, the comparison with the log elsewhere. A narrow table cuts the text before its first
// comma.
CardLabel comparison_label(CardPage page, const AccountData& data, std::size_t position,
                           const std::vector<LogMatch>& log_matches, const std::vector<SwlMatch>& swl_matches,
                           bool wide);

// The image column's Italian text and colour; empty text for none.
struct ImageCell {
  std::string_view italian;
  ImU32 colour = 0;
};
ImageCell image_cell(const Card& card, bool fetching, bool queued) noexcept;

// The pieces the card tables and the log table share. Rows are `table_row_height` high with
// the theme's vertical item spacing between them (`table_row_step` apart), the header row is
// `table_header_height` high; a cell's content is centred in its row.
inline constexpr float table_row_height = 34.0f;
inline constexpr float table_header_height = 30.0f;
// The table `id` with `columns` columns filling the available space, its header row frozen;
// false when it is not shown (then end_row_table is not called).
bool begin_row_table(const std::string& id, int columns);
void end_row_table();
// Calls `row` for each row index in view, with the row begun and the cursor in its first cell.
void for_rows_in_view(std::size_t count, const std::function<void(std::size_t)>& row);
void centre_in_row(float height);
// The call sign in the next cell.
void call_cell(std::string_view call);
void text_cell(std::string_view shown, const TextLook& look);
void badge_cell(const CardLabel& l);
// The cells "QSO (UTC)", "Banda" and "Modo"; the date carries the year in the long form.
void qso_cells(const Qso& qso, bool long_date);
// The unlabelled header tick box named and hovered by tr(italian_name); true when clicked.
bool select_all_box(bool& all, std::string_view italian_name);
// The first cell of a row named `key`: the row's selectable (a click selects it) behind the
// row's tick box (ticking adds or removes the key in the ticked rows).
void row_select_and_tick(App& app, const std::string& key, std::string_view label_shown, bool is_selected);
// The distance between two rows, and the scroll that just brings row `row` into view.
float table_row_step();
void scroll_row_into_view(std::size_t row);

// A sortable column header: tr(label), the sort arrow on the sort column; a click sorts by the
// column, or reverses the direction on the sort column.
void sortable_header(std::string_view italian_label, std::uint64_t column, SortState& sort);

// The table itself; may change the App's selection, ticked rows, sort state and scroll request.
void draw_card_table(App& app, CoreState& state, CardPage page);

}  // namespace quiravel
