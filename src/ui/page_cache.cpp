#include "ui/page_cache.hpp"

#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "model/key_probe.hpp"
#include "model/keys.hpp"
#include "model/log_index.hpp"
#include "model/parallel.hpp"

namespace quiravel {
namespace {

// One pass over the cards, split over a few threads like the comparisons: the cards whose
// key is queued, and the two counts of cards still to confirm.
struct CardPass {
  std::unordered_set<std::size_t> queued;
  std::uint64_t to_confirm = 0;
  std::uint64_t swl_to_confirm = 0;
  std::uint64_t with_image = 0;
};

CardPass card_pass(const AccountData& data) {
  KeyProbe queued(data.queue.size());
  for (const std::string& key : data.queue) queued.insert(key);
  std::vector<std::size_t> last_card(queued.size(), SIZE_MAX);  // by key number
  struct Part {
    std::vector<std::pair<std::size_t, std::size_t>> hits;  // (slot, card), in card order
    std::uint64_t to_confirm = 0, swl_to_confirm = 0, with_image = 0;
  };
  std::vector<Part> parts(range_count(data.cards.size(), cards_per_thread));
  for_each_range(data.cards.size(), cards_per_thread, [&](std::size_t p, std::size_t first, std::size_t last) {
    Part& part = parts[p];
    std::string key;
    for (std::size_t i = first; i < last; ++i) {
      const Card& card = data.cards[i];
      if (is_still_to_confirm(card)) ++(is_swl_report(card) ? part.swl_to_confirm : part.to_confirm);
      part.with_image += card.image.has_value() ? 1u : 0u;
      if (queued.empty()) continue;
      if (const auto slot = queued.find(card.qso, key)) part.hits.emplace_back(*slot, i);
    }
  });
  CardPass out;
  for (const Part& part : parts) {
    out.to_confirm += part.to_confirm;
    out.swl_to_confirm += part.swl_to_confirm;
    out.with_image += part.with_image;
    for (const auto& [slot, card] : part.hits) last_card[slot] = card;  // a later card wins
  }
  out.queued.reserve(last_card.size());
  for (const std::size_t card : last_card) {
    if (card != SIZE_MAX) out.queued.insert(card);
  }
  return out;
}

}  // namespace

std::unordered_set<std::size_t> queued_card_positions(const AccountData& data) { return card_pass(data).queued; }

bool is_still_to_confirm(const Card& card) noexcept {
  return card.confirm == Status::Unconfirmed && !card.ignored && !card.sent_at;
}

void refresh_page_cache(PageCache& cache, Locked& state) {
  const std::uint64_t version = state->data_version;
  if (version == cache.version_seen) return;
  const AccountData& data = *state->account_data;
  try {
    PageCache fresh;
    // For a large account the pass over the cards runs beside the comparisons, which leave it
    // cores to spare. The thread is joined however this block is left; a failure in it is
    // carried over here.
    CardPass pass;
    bool pass_failed = false;
    const auto run_pass = [&pass, &pass_failed, &data]() noexcept {
      try {
        pass = card_pass(data);
      } catch (const std::bad_alloc&) {
        pass_failed = true;
      }
    };
    std::jthread beside;
    try {
      if (data.cards.size() >= cards_per_thread) beside = std::jthread(run_pass);
    } catch (const std::system_error&) {
      // No thread to spare: the pass runs below on this one.
    }
    if (!beside.joinable()) run_pass();
    // One index of the log serves both comparisons.
    const LogIndex index(data.log);
    fresh.log_matches = match_cards_to_log(data.cards, data.log, index);
    fresh.answers = log_answers(data, fresh.log_matches);
    fresh.swl_matches = match_swl_reports(data.cards, data.log, index);
    if (beside.joinable()) beside.join();
    if (pass_failed) throw std::bad_alloc();
    fresh.queued_cards = std::move(pass.queued);
    fresh.to_confirm_count = pass.to_confirm;
    fresh.swl_to_confirm_count = pass.swl_to_confirm;
    fresh.with_image_count = pass.with_image;
    fresh.version_seen = version;
    fresh.log_version_seen = state->log_version;
    if (cache.log_version_seen == state->log_version) fresh.log_order = std::move(cache.log_order);
    cache = std::move(fresh);
  } catch (const std::bad_alloc&) {
    // The old lists stay; their readers tolerate lists built for other data.
  }
}

}  // namespace quiravel
