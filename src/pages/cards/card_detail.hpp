#pragma once
// The card detail in the right side panel: the card's image (or a preview drawn from its
// data), its state, its comparison with the log or with the user's air time, the verdict, the
// worker's note and the card's actions.

#include <cstddef>
#include <vector>

#include "app/app.hpp"
#include "core/shared_state.hpp"
#include "model/match.hpp"

namespace quiravel {

class Opener;

// The detail of the card at `card` (a position in the account's cards) inside the side panel.
void show_card_detail_panel(App& app, Locked& state, std::size_t card, const std::vector<LogMatch>& log_matches,
                            const std::vector<SwlMatch>& swl_matches, Instant now, Opener& opener,
                            TextureFactory& textures);

}  // namespace quiravel
