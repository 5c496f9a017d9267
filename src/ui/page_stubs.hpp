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

void draw_log_page(App& app, Locked& state, Instant now, const std::vector<LogAnswer>& answers);
void draw_images_page(App& app, Locked& state, Instant now);
void draw_gallery_page(App& app, Locked& state, Instant now);

}  // namespace quiravel
