#pragma once
// What the pages show every frame about the active account's cards and log, worked out once
// per change of the shared data: how each card compares with the log, which log entries were
// answered, which cards wait for their image, how many cards are in each group of each card
// page and how many are still to confirm.
//
// It is kept in three layers, each worked out again only when what it depends on changed:
// - the log's own tables (the log index and time order, the log table's order keys) while the
//   log stays the same (`log_version`);
// - the comparisons of the cards with the log, the log's answers, and the cards' facts, counts
//   and queued set, after any change of the data the worker or a page did not describe; after
//   a change of the log alone (`note_log_changed`: contacts merged into it) the cards' facts,
//   counts and queued set are kept, and the comparisons are taken over from the merge when it
//   made them;
// - one card at a time, when the change was noted as touching those cards alone
//   (`note_cards_changed`: an image stored, an image error, ignored or taken back, a key
//   queued): its facts, its groups' counts and its queued mark are counted out and in again.
// The result is always what a rebuild from scratch would give.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/shared_state.hpp"
#include "model/groups.hpp"
#include "model/log_index.hpp"
#include "model/log_order.hpp"
#include "model/match.hpp"
#include "model/position_set.hpp"

namespace quiravel {

using GroupCounts = std::array<std::uint64_t, card_group_count>;

// A card updated on its own since the lists were last rebuilt, numbered in order.
struct CardEdit {
  std::uint64_t serial = 0;
  std::size_t position = 0;
};

// The most single-card updates remembered for the tables' rows; rows further behind are built
// again.
inline constexpr std::size_t card_edits_kept = 1024;

struct PageCache {
  std::vector<LogMatch> log_matches;    // one per card, in card order
  std::vector<LogAnswer> answers;       // one per log entry, in log order
  std::vector<SwlMatch> swl_matches;    // one per card, in card order
  PositionSet queued_cards;  // positions of the cards whose key is queued
  std::uint64_t version_seen = 0;       // the data_version the lists were built from
  std::uint64_t to_confirm_count = 0;   // still to confirm, not listeners' reports
  std::uint64_t swl_to_confirm_count = 0;  // listeners' reports still to confirm
  std::uint64_t with_image_count = 0;   // cards with an image path (the gallery's entry)

  std::vector<CardFacts> facts;              // one per card, in card order
  std::array<GroupCounts, 3> group_counts{};  // by CardPage: the cards in each of its groups
  // Moves with every rebuild of the card lists; the card tables' rows are kept by it, and are
  // brought up to date through `edits` in between.
  std::uint64_t generation = 0;
  std::vector<CardEdit> edits;  // since the last rebuild, oldest first, at most card_edits_kept
  std::uint64_t edit_serial = 0;  // the serial of the newest edit
  // Moves when the answers change; the log table's rows are kept by it and the log version.
  std::uint64_t answers_generation = 0;
  bool keys_unique = false;  // no two cards share a match key (single-card updates need it)

  // The log's own tables, kept while the log stays the same.
  std::uint64_t log_version_seen = 0;
  LogIndex log_index;
  LogOrderKeys log_order;  // its columns made as sorts need them
};

// A card the user still has to confirm: the service lists it as unconfirmed, the user has
// neither set it aside nor sent the confirming contact.
bool is_still_to_confirm(const Card& card) noexcept;

// Positions of the cards whose match key is in the image queue; of cards sharing a key only
// the last one counts.
PositionSet queued_card_positions(const AccountData& data);

// Brings `cache` up to date with the locked state when its data_version moved since the last
// call (as cheaply as the change allows; see above); otherwise returns at once. Never fails:
// when memory runs out the old cache stays as it was and the rebuild is tried again at the
// next call.
void refresh_page_cache(PageCache& cache, Locked& state);

// The same, working everything out from the state as if the cache were new; for tests and
// benchmarks that compare the two.
PageCache rebuilt_page_cache(Locked& state);

}  // namespace quiravel
