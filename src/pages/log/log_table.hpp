#pragma once
// The table of the log page: a tick box, the call, the contact time, band, mode, the report
// sent and the answer state, one row per visible log entry in the order of `app.rows`. Only
// the rows in view are built; rows are named by their entry's match key, so a click or a tick
// lands on the contact it was made for.

#include <vector>

#include "app/app.hpp"
#include "core/state.hpp"
#include "model/match.hpp"
#include "model/time.hpp"

namespace quiravel {

// Draws the table for the non-empty `app.rows`; may change the App's selection, ticked rows,
// the log's sort state and the scroll request. Reads `app.log_summary` for the header box.
void draw_log_table(App& app, const CoreState& state, const std::vector<LogAnswer>& answers, Instant now);

}  // namespace quiravel
