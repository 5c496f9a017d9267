#pragma once
// The settings page ("Impostazioni"): the eQSL account, the cards folder, the pace of the image
// downloads, how the card list is refreshed, the demo data, the language and the manual. Also
// the box that explains the pace rules, shown by the card lists' first-run block.

#include "app/app.hpp"
#include "core/shared_state.hpp"

namespace quiravel {

class Opener;

// The whole page; `opener` opens the cards folder and the manual.
void draw_settings_page(App& app, Locked& state, Instant now, Opener& opener);

// "Come rispetta i tempi di eQSL": the four pace rules with the current figures and the button
// that opens the sample data.
void draw_pace_rules_box(Locked& state);

}  // namespace quiravel
