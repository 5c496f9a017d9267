#include "ui/page_cache.hpp"

#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "model/keys.hpp"
#include "model/log_index.hpp"

namespace quiravel {
namespace {

// Positions of the cards whose match key is in the image queue; of cards sharing a key only
// the last counts, as in a key index of the cards. Only the queued keys are kept in a map,
// so a short queue costs one pass of key building over the cards and no allocation per card.
std::unordered_set<std::size_t> queued_card_positions(const AccountData& data) {
  std::unordered_set<std::size_t> out;
  if (data.queue.empty()) return out;
  std::unordered_map<std::string_view, std::size_t, KeyHash> last_card;
  last_card.reserve(data.queue.size());
  for (const std::string& key : data.queue) last_card.emplace(key, SIZE_MAX);
  std::string key;
  for (std::size_t i = 0; i < data.cards.size(); ++i) {
    key.clear();
    append_qso_match_key(key, data.cards[i].qso);
    if (const auto it = last_card.find(key); it != last_card.end()) it->second = i;
  }
  out.reserve(last_card.size());
  for (const auto& [k, position] : last_card) {
    if (position != SIZE_MAX) out.insert(position);
  }
  return out;
}

}  // namespace

bool is_still_to_confirm(const Card& card) noexcept {
  return card.confirm == Status::Unconfirmed && !card.ignored && !card.sent_at;
}

void refresh_page_cache(PageCache& cache, Locked& state) {
  const std::uint64_t version = state->data_version;
  if (version == cache.version_seen) return;
  const AccountData& data = *state->account_data;
  try {
    PageCache fresh;
    // One index of the log serves both comparisons.
    const LogIndex index(data.log);
    fresh.log_matches = match_cards_to_log(data.cards, index);
    fresh.answers = log_answers(data, fresh.log_matches);
    fresh.queued_cards = queued_card_positions(data);
    fresh.swl_matches = match_swl_reports(data.cards, index);
    for (const Card& card : data.cards) {
      if (!is_still_to_confirm(card)) continue;
      ++(is_swl_report(card) ? fresh.swl_to_confirm_count : fresh.to_confirm_count);
    }
    fresh.version_seen = version;
    cache = std::move(fresh);
  } catch (const std::bad_alloc&) {
    // The old lists stay; their readers tolerate lists built for other data.
  }
}

}  // namespace quiravel
