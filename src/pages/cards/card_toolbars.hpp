#pragma once
// The toolbar row between the group chips and the card table: the actions on the rows (confirm,
// fetch images, ignore or take back, export), then the search field.

#include <vector>

#include "app/app.hpp"
#include "core/shared_state.hpp"
#include "model/match.hpp"

namespace quiravel {

// "Rapporti SWL".
void draw_swl_toolbar(App& app, Locked& state, const std::vector<SwlMatch>& swl_matches);
// "Da confermare" (`to_confirm_page`) and "Posta in arrivo".
void draw_inbox_toolbar(App& app, Locked& state, const std::vector<LogMatch>& log_matches, bool to_confirm_page);

}  // namespace quiravel
