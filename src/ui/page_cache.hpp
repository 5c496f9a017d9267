#pragma once
// What the pages show every frame about the active account's cards and log, worked out once
// per change of the shared data: how each card compares with the log, which log entries were
// answered, which cards wait for their image, and how many cards are still to confirm.

#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "core/shared_state.hpp"
#include "model/match.hpp"
#include "ui/table_rows.hpp"

namespace quiravel {

struct PageCache {
  std::vector<LogMatch> log_matches;    // one per card, in card order
  std::vector<LogAnswer> answers;       // one per log entry, in log order
  std::vector<SwlMatch> swl_matches;    // one per card, in card order
  std::unordered_set<std::size_t> queued_cards;  // positions of the cards whose key is queued
  std::uint64_t version_seen = 0;       // the data_version the lists were built from
  std::uint64_t log_version_seen = 0;   // the log_version they were built from
  std::uint64_t to_confirm_count = 0;   // still to confirm, not listeners' reports
  std::uint64_t swl_to_confirm_count = 0;  // listeners' reports still to confirm
  std::uint64_t with_image_count = 0;   // cards with an image path (the gallery's entry)
  // The log's order in each column of the log table, made as sorts need it; kept while the
  // log stays the same.
  LogOrderKeys log_order;
};

// A card the user still has to confirm: the service lists it as unconfirmed, the user has
// neither set it aside nor sent the confirming contact.
bool is_still_to_confirm(const Card& card) noexcept;

// Positions of the cards whose match key is in the image queue; of cards sharing a key only
// the last one counts.
std::unordered_set<std::size_t> queued_card_positions(const AccountData& data);

// Rebuilds `cache` from the locked state when its data_version moved since the last build;
// otherwise returns at once. Never fails: when memory runs out the old cache stays as it was
// and the rebuild is tried again at the next call.
void refresh_page_cache(PageCache& cache, Locked& state);

}  // namespace quiravel
