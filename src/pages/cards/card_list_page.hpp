#pragma once
// "Da confermare", "Rapporti SWL" and "Posta in arrivo": the page header, on "Da confermare"
// the getting-started box and the banner of the SWL reports, the group chips, the toolbar and
// the card table, or the text that says why the list is empty. An account without cards shows
// the prompt for the first download, or the boxes for connecting an account.

#include <array>
#include <string_view>
#include <vector>

#include "app/app.hpp"
#include "app/table_steps.hpp"
#include "core/shared_state.hpp"
#include "model/groups.hpp"
#include "model/match.hpp"

namespace quiravel {

// The three steps of the getting-started box: connect the account, download the list, bring
// the log. `current` is 2 once the account works and was synced, 1 when it works but was never
// synced, 0 otherwise.
struct StartSteps {
  std::array<bool, 3> done{};
  int current = 0;
  friend bool operator==(const StartSteps&, const StartSteps&) = default;
};
StartSteps start_steps(const CoreState& state) noexcept;
// The box shows until all three steps are done.
bool show_getting_started(const CoreState& state) noexcept;

// What a list page shows under its toolbar when no row is visible: tr(italian) centred, 60
// points down.
void draw_empty_text(std::string_view italian);

void draw_card_list_page(CardPage page, App& app, Locked& state, Instant now,
                         const std::array<std::string_view, card_group_count>& chip_labels, const GroupCounts& counts,
                         TableIndex table, const std::vector<LogMatch>& log_matches,
                         const std::vector<SwlMatch>& swl_matches);

}  // namespace quiravel
