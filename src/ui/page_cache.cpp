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

#include "model/keys.hpp"
#include "model/log_index.hpp"
#include "model/parallel.hpp"

namespace quiravel {
namespace {

std::int64_t minute_of(DateTime t) noexcept { return t.secs >= 0 ? t.secs / 60 : -((-t.secs + 59) / 60); }

// The parts of a match key: call, minute of the contact time, band and mode. Comparing these
// with a card's fields costs far less than writing out the card's key.
struct KeyFields {
  std::string_view call, band, mode;
  std::int64_t minute = 0;
  friend bool operator==(const KeyFields&, const KeyFields&) = default;
};

// The queued keys taken apart, in an open-addressing table: looked up once per card, so one
// probe into a compact array matters more than anything else here. Entries are found by a
// sign of call and minute, which tells nearly every key apart; band and mode are compared
// with the fields. Each distinct key has a slot, numbered from 0 in order of arrival.
class QueuedKeyTable {
 public:
  explicit QueuedKeyTable(std::size_t expected) {
    std::size_t size = 16;
    while (size < 2 * expected) size *= 2;
    entries_.resize(size);
    mask_ = size - 1;
  }

  // Adds the key unless it is there already.
  void insert(const KeyFields& key) {
    const std::uint64_t sign = sign_of(key);
    std::size_t at = sign & mask_;
    for (; entries_[at].sign != 0; at = (at + 1) & mask_) {
      if (entries_[at].sign == sign && fields_[entries_[at].slot] == key) return;
    }
    entries_[at] = {sign, static_cast<std::uint32_t>(fields_.size())};
    fields_.push_back(key);
  }

  std::optional<std::size_t> find(const KeyFields& key) const noexcept {
    const std::uint64_t sign = sign_of(key);
    for (std::size_t at = sign & mask_; entries_[at].sign != 0; at = (at + 1) & mask_) {
      if (entries_[at].sign == sign && fields_[entries_[at].slot] == key) return entries_[at].slot;
    }
    return std::nullopt;
  }

  bool empty() const noexcept { return fields_.empty(); }
  std::size_t size() const noexcept { return fields_.size(); }

 private:
  struct Entry {
    std::uint64_t sign = 0;  // 0: empty
    std::uint32_t slot = 0;
  };

  static std::uint64_t sign_of(const KeyFields& k) noexcept {
    std::uint64_t v = call_hash(k.call) * 0x9E3779B97F4A7C15ULL ^ static_cast<std::uint64_t>(k.minute);
    v = (v ^ (v >> 31)) * 0xBF58476D1CE4E5B9ULL;  // spread the bits the table index takes
    v ^= v >> 29;
    return v == 0 ? 1 : v;
  }

  std::vector<Entry> entries_;
  std::size_t mask_ = 0;
  std::vector<KeyFields> fields_;
};

KeyFields fields_of(const Qso& q) noexcept { return {q.call, q.band, normalize_mode(effective_mode(q)), minute_of(q.when)}; }

// The parts of a key as a card without "|" in its fields writes it: exactly three "|" and a
// time of twelve digits that is a real date and time. None for any other key, which only a
// card with "|" in a field (or a year past 9999) could match.
std::optional<KeyFields> split_key(std::string_view key) noexcept {
  std::string_view part[4];
  for (int k = 0; k < 3; ++k) {
    const std::size_t bar = key.find('|');
    if (bar == std::string_view::npos) return std::nullopt;
    part[k] = key.substr(0, bar);
    key.remove_prefix(bar + 1);
  }
  part[3] = key;
  if (part[3].find('|') != std::string_view::npos || part[1].size() != 12) return std::nullopt;
  unsigned v[12];
  for (std::size_t k = 0; k < 12; ++k) {
    const char c = part[1][k];
    if (c < '0' || c > '9') return std::nullopt;
    v[k] = static_cast<unsigned>(c - '0');
  }
  const std::int64_t y = v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3];
  const unsigned m = v[4] * 10 + v[5], d = v[6] * 10 + v[7], h = v[8] * 10 + v[9], mi = v[10] * 10 + v[11];
  if (!is_valid_date(y, m, d) || h > 23 || mi > 59) return std::nullopt;
  return KeyFields{part[0], part[2], part[3], minute_of(make_date_time(y, m, d, h, mi))};
}

// One pass over the cards, split over a few threads like the comparisons: the cards whose
// key is queued, and the two counts of cards still to confirm.
struct CardPass {
  std::unordered_set<std::size_t> queued;
  std::uint64_t to_confirm = 0;
  std::uint64_t swl_to_confirm = 0;
  std::uint64_t with_image = 0;
};

CardPass card_pass(const AccountData& data) {
  // Slots: first the keys the table holds, then the odd ones after them.
  QueuedKeyTable table(data.queue.size());
  std::vector<std::string_view> odd_keys;  // keys split_key refuses
  for (const std::string& key : data.queue) {
    if (const std::optional<KeyFields> fields = split_key(key)) {
      table.insert(*fields);
    } else {
      odd_keys.push_back(key);
    }
  }
  std::unordered_map<std::string_view, std::size_t, KeyHash> odd_slot_of;
  for (const std::string_view key : odd_keys) odd_slot_of.emplace(key, table.size() + odd_slot_of.size());
  std::vector<std::size_t> last_card(table.size() + odd_slot_of.size(), SIZE_MAX);  // by slot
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
      if (!table.empty()) {
        if (const auto slot = table.find(fields_of(card.qso))) {
          part.hits.emplace_back(*slot, i);
          continue;
        }
      }
      if (!odd_slot_of.empty()) {
        key.clear();
        append_qso_match_key(key, card.qso);
        if (const auto it = odd_slot_of.find(key); it != odd_slot_of.end()) part.hits.emplace_back(it->second, i);
      }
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
    fresh.log_matches = match_cards_to_log(data.cards, index);
    fresh.answers = log_answers(data, fresh.log_matches);
    fresh.swl_matches = match_swl_reports(data.cards, index);
    if (beside.joinable()) beside.join();
    if (pass_failed) throw std::bad_alloc();
    fresh.queued_cards = std::move(pass.queued);
    fresh.to_confirm_count = pass.to_confirm;
    fresh.swl_to_confirm_count = pass.swl_to_confirm;
    fresh.with_image_count = pass.with_image;
    fresh.version_seen = version;
    cache = std::move(fresh);
  } catch (const std::bad_alloc&) {
    // The old lists stay; their readers tolerate lists built for other data.
  }
}

}  // namespace quiravel
