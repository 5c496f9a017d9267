#pragma once
// The navigation panel at the left of the window.

#include "core/shared_state.hpp"
#include "ui/app.hpp"

namespace quiravel {

// Stand-in until the navigation panel is built: the program's name and one plain row per
// page; a click on a row goes to its page (also the page already shown).
void draw_nav_panel(App& app, Locked& state, Instant now);

}  // namespace quiravel
