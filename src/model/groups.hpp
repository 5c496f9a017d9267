#pragma once
// The six groups of each card page, shown as chips with a count. One rule decides whether a
// card is in a chip's group on a page; the counts and the pages' row lists both use it, so a
// chip's count is the number of rows it shows with an empty search.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "model/match.hpp"
#include "model/records.hpp"

namespace quiravel {

// The three card pages, numbered as the pages are.
enum class CardPage : std::uint8_t {
  ToConfirm = 0,   // "Da confermare": two-way contacts waiting for a confirmation
  SwlReports = 1,  // "Rapporti SWL": listeners' reports waiting for a confirmation
  Inbox = 2,       // "Posta in arrivo": every card
};

inline constexpr std::size_t card_group_count = 6;

// The page named by the frame's two flags: the SWL page, else the to-confirm kind, else the inbox.
constexpr CardPage card_page_of(bool swl_page, bool to_confirm_kind) noexcept {
  return swl_page ? CardPage::SwlReports : (to_confirm_kind ? CardPage::ToConfirm : CardPage::Inbox);
}

// A card still waiting for the user: Unconfirmed, not ignored, its confirmation not sent.
bool is_to_confirm(const Card& card) noexcept;

// What a card's groups, the pages' counts and the toolbars read of it, in one byte: a list of
// these for every card is read far faster than the large cards, and it keeps a card's state
// as it was, so a change of one card can be counted out and in again.
struct CardFacts {
  std::uint8_t confirm : 2 = 0;  // Status
  bool ignored : 1 = false;
  bool sent : 1 = false;   // sent_at is set
  bool image : 1 = false;  // an image path is set
  bool swl : 1 = false;    // is_swl_report

  Status status() const noexcept { return static_cast<Status>(confirm); }
  bool to_confirm() const noexcept { return status() == Status::Unconfirmed && !ignored && !sent; }
  friend bool operator==(const CardFacts&, const CardFacts&) = default;
};
CardFacts card_facts(const Card& card) noexcept;
// The facts of every card, in card order (on a few threads for a large list).
std::vector<CardFacts> card_facts_of(const CardList& cards);

// Bit g is set when a card with these facts and comparisons is in group g of `page`: the rules
// that card_in_group applies.
unsigned card_group_bits(CardPage page, CardFacts facts, LogMatchKind log_kind, SwlMatchKind swl_kind) noexcept;

// Whether the card at `position` of `cards` is in group `group` (0..5) of `page`. The match
// lists may be shorter than `cards`: a missing LogMatch counts as NotInLog, a missing SwlMatch
// (and one of kind NotSwl) as NotOnAir. A position past the cards or another group number
// belongs to no group.
bool card_in_group(CardPage page, std::size_t group, const CardList& cards, std::size_t position,
                   const std::vector<LogMatch>& log_matches, const std::vector<SwlMatch>& swl_matches) noexcept;

// For each group number from `first` up to but not including `end`, how many cards belong to
// it on `page` (by `card_in_group`).
std::vector<std::uint64_t> card_group_counts(CardPage page, std::size_t first, std::size_t end,
                                             const CardList& cards, const std::vector<LogMatch>& log_matches,
                                             const std::vector<SwlMatch>& swl_matches);

// The Italian chip labels of a page's six groups; translated (`tr`) where they are drawn.
std::array<std::string_view, card_group_count> card_group_labels(CardPage page) noexcept;

}  // namespace quiravel
