#pragma once
// The steps the frame runs for the table of the current page before the page is drawn: the
// rows key, the rebuild of the visible rows when it changed, the selection rules and the arrow
// keys. No drawing: tests call them on an App and a CoreState.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/state.hpp"
#include "model/groups.hpp"
#include "ui/app.hpp"

namespace quiravel {

using GroupCounts = std::array<std::uint64_t, card_group_count>;

// "<table>/<chip>/<search>/<column>/<descending>/<data version>"; the log's starts with "log".
std::string card_rows_key(const App& app, CardPage page, std::uint64_t data_version);
std::string log_rows_key(const App& app, std::uint64_t data_version);

// When the rows key changed: the visible cards of the page's chip and search, stably sorted,
// the ticked rows and the selection cut to them. Returns the page's six group counts (over
// all cards, without the search) when it rebuilt, none when the rows were kept. A change of
// language rebuilds too, so an order by translated labels follows the new language.
std::optional<GroupCounts> refresh_card_rows(App& app, const CoreState& state, CardPage page);

// With no selection, the first visible row is selected.
void select_first_row(App& app, const CoreState& state);

// The same for the log table; the selection is neither set nor cleared there.
void refresh_log_rows(App& app, const CoreState& state);

// The position in `rows` of the selected row, none when nothing visible is selected.
std::optional<std::size_t> selected_row_position(App& app, const CoreState& state);

// An arrow-key step (0 does nothing): from the selected row, held between the
// first and the last row; from row 0 when no visible row is selected. Sets scroll_to_selected.
void move_selection(App& app, const CoreState& state, int step);

}  // namespace quiravel
