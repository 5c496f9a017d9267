#pragma once
// The table of a card page: a tick box, the call, the contact time, band and mode, the day the
// card arrived, a comparison or state badge and the state of the image, one row per visible
// card in the order of `app.rows`. Only the rows in view are built. Rows are named by their
// card's match key: a click or a tick lands on the card it was made for, never on a row that
// moved under it.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/state.hpp"
#include "model/groups.hpp"
#include "ui/app.hpp"
#include "ui/card_labels.hpp"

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

// A sortable column header: tr(label), the sort arrow on the sort column; a click sorts by the
// column, or reverses the direction on the sort column.
void sortable_header(std::string_view italian_label, std::uint64_t column, SortState& sort);

// The table itself; may change the App's selection, ticked rows, sort state and scroll request.
void draw_card_table(App& app, CoreState& state, CardPage page);

}  // namespace quiravel
