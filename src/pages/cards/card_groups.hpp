#pragma once
// The row of group chips over a card table: one chip per group of the page with its count,
// and the rule for which of the last two chips are shown.

#include <array>
#include <cstdint>
#include <string_view>

#include "app/table_steps.hpp"
#include "model/groups.hpp"

namespace quiravel {

// The Italian hover texts of a page's six chips, in chip order.
std::array<std::string_view, card_group_count> card_group_hover_texts(CardPage page) noexcept;

// Chips 0 to 3 always show; chips 4 and 5 when their group is not empty or they are chosen;
// chip 4 of "Da confermare" always.
bool group_chip_shown(CardPage page, std::size_t chip, std::uint64_t count, std::uint64_t chosen) noexcept;

// The chips in a row that wraps; a click chooses that chip (`chosen` is the page's entry of
// the App's group chips). The rows follow on the next frame, when their key has changed.
void draw_group_chips(CardPage page, const std::array<std::string_view, card_group_count>& labels,
                      const GroupCounts& counts, std::uint64_t& chosen);

// The Italian text under the toolbar when no row is visible.
std::string_view empty_group_text(CardPage page, std::uint64_t chosen, std::string_view search) noexcept;

}  // namespace quiravel
