#pragma once
// The toolbar row between the group chips and the card table. It ends with the search field;
// the actions on the rows are added to its left.

#include <vector>

#include "core/state.hpp"
#include "model/match.hpp"
#include "ui/app.hpp"

namespace quiravel {

// "Rapporti SWL".
void draw_swl_toolbar(App& app, CoreState& state, const std::vector<SwlMatch>& swl_matches);
// "Da confermare" (`to_confirm_page`) and "Posta in arrivo".
void draw_inbox_toolbar(App& app, CoreState& state, const std::vector<LogMatch>& log_matches, bool to_confirm_page);

}  // namespace quiravel
