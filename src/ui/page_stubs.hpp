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
#include "ui/table_steps.hpp"

namespace quiravel {

// The header every page starts with.
void draw_page_header(Page page);

// "Da confermare", "Rapporti SWL" and "Posta in arrivo": chips, toolbar and the table of
// `app.rows`.
void draw_card_list_page(CardPage page, App& app, Locked& state, Instant now,
                         const std::array<std::string_view, card_group_count>& chip_labels, const GroupCounts& counts,
                         TableIndex table, const std::vector<LogMatch>& log_matches,
                         const std::vector<SwlMatch>& swl_matches);

// The detail of the card at `card` in the right side panel.
void show_card_detail_panel(App& app, Locked& state, std::size_t card, const std::vector<LogMatch>& log_matches,
                            const std::vector<SwlMatch>& swl_matches, Instant now);

void draw_log_page(App& app, Locked& state, Instant now, const std::vector<LogAnswer>& answers);
void draw_images_page(App& app, Locked& state, Instant now);
void draw_gallery_page(App& app, Locked& state, Instant now);

}  // namespace quiravel
