#include "ui/card_toolbars.hpp"

#include <imgui.h>

#include "widgets/widgets.hpp"

namespace quiravel {
namespace {

// The row starts with an empty item as tall as the search field, so the field has a line to
// join even before any button stands to its left.
void toolbar_search(App& app) {
  ImGui::Dummy({0.0f, ImGui::GetFontSize() + 12.0f});
  search_field(app.search);
}

}  // namespace

void draw_swl_toolbar(App& app, CoreState& /*state*/, const std::vector<SwlMatch>& /*swl_matches*/) {
  toolbar_search(app);
}

void draw_inbox_toolbar(App& app, CoreState& /*state*/, const std::vector<LogMatch>& /*log_matches*/,
                        bool /*to_confirm_page*/) {
  toolbar_search(app);
}

}  // namespace quiravel
