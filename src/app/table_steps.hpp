#pragma once
// The steps the frame runs for the table of the current page before the page is drawn: the
// rows key, the rebuild of the visible rows when it changed, the selection rules and the arrow
// keys. No drawing: tests call them on an App and a CoreState.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "app/app.hpp"
#include "app/page_cache.hpp"
#include "core/state.hpp"
#include "model/groups.hpp"

namespace quiravel {

// "<table>/<chip>/<search>/<column>/<descending>/<cards>": what the rows show, <cards> the page
// cache's generation of the card lists (the cards updated one by one since are brought in
// without a rebuild). The log's is "log/<chip>/<search>/<column>/<descending>/<log version>/
// <answers>", <answers> the generation of the log's answers.
std::string card_rows_key(const App& app, CardPage page, std::uint64_t cards_generation);
std::string log_rows_key(const App& app, std::uint64_t log_version, std::uint64_t answers_generation);

// When the rows key changed: the visible cards of the page's chip and search, stably sorted,
// the ticked rows and the selection cut to them. When only single cards were updated since
// (the page cache's edits), those cards alone are taken out of the rows and put back where
// they now belong. Returns the page's six group counts (over all cards, without the search)
// when the rows changed, none when they were kept. A change of language rebuilds too, so an
// order by translated labels follows the new language.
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
