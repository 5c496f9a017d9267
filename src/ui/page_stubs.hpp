#pragma once
// The pages' drawing entry points. Until the issues that build them land, each page draws
// only its header (title and subtitle); their signatures are the ones the frame keeps.

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include "core/shared_state.hpp"
#include "model/groups.hpp"
#include "model/match.hpp"
#include "ui/app.hpp"
#include "ui/page_header.hpp"
#include "ui/table_steps.hpp"

namespace quiravel {

// The detail of the card at `card` in the right side panel.
void show_card_detail_panel(App& app, Locked& state, std::size_t card, const std::vector<LogMatch>& log_matches,
                            const std::vector<SwlMatch>& swl_matches, Instant now);

void draw_images_page(App& app, Locked& state, Instant now);

}  // namespace quiravel
