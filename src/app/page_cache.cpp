#include "app/page_cache.hpp"

#include <algorithm>
#include <latch>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/key_probe.hpp"
#include "model/keys.hpp"
#include "model/parallel.hpp"
#include "model/prefetch.hpp"
#include "model/work_meter.hpp"

namespace quiravel {
namespace {

constexpr CardPage card_pages[] = {CardPage::ToConfirm, CardPage::SwlReports, CardPage::Inbox};

// One pass over the cards, split over a few threads like the comparisons: each card's facts,
// the cards whose key is queued, and the counts that need no comparison.
struct CardPass {
  std::vector<CardFacts> facts;
  PositionSet queued;
  std::uint64_t to_confirm = 0;
  std::uint64_t swl_to_confirm = 0;
  std::uint64_t with_image = 0;
  std::vector<std::uint64_t> signs;  // key_sign of each card, 0 where its key is ambiguous
};

CardPass card_pass(const AccountData& data, bool check_keys) {
  KeyProbe queued(data.queue.size());
  for (const std::string& key : data.queue) queued.insert(key);
  std::vector<std::size_t> last_card(queued.size(), SIZE_MAX);  // by key number
  struct Part {
    std::vector<std::pair<std::size_t, std::size_t>> hits;  // (key number, card), in card order
    std::uint64_t to_confirm = 0, swl_to_confirm = 0, with_image = 0;
  };
  CardPass out;
  out.facts.resize(data.cards.size());
  std::vector<std::uint64_t>& signs = out.signs;
  signs.resize(check_keys ? data.cards.size() : 0);
  std::vector<Part> parts(range_count(data.cards.size(), cards_per_thread));
  for_each_range(data.cards.size(), cards_per_thread, [&](std::size_t p, std::size_t first, std::size_t last) {
    Part& part = parts[p];
    std::string key;
    data.cards.for_each_run(first, last, [&](const Card* run, std::size_t count, std::size_t at) {
      for (std::size_t j = 0; j < count; ++j) {
        if (j + records_ahead < count) {
          prefetch_group_fields(run[j + records_ahead]);
          if (check_keys) prefetch_compared_fields(run[j + records_ahead].qso);
        }
        const Card& card = run[j];
        const CardFacts f = card_facts(card);
        out.facts[at + j] = f;
        if (f.to_confirm()) ++(f.swl ? part.swl_to_confirm : part.to_confirm);
        part.with_image += f.image ? 1u : 0u;
        if (!check_keys && queued.empty()) continue;
        // The key's fields and sign serve both the queue and the check that keys are unique.
        const KeyFields k = key_fields_of(card.qso);
        const std::uint64_t sign = key_sign(k);
        if (check_keys) signs[at + j] = key_fields_ambiguous(k) ? 0 : sign;
        if (queued.empty()) continue;
        if (const auto slot = queued.find(card.qso, k, sign, key)) part.hits.emplace_back(*slot, at + j);
      }
    });
  });
  for (const Part& part : parts) {
    out.to_confirm += part.to_confirm;
    out.swl_to_confirm += part.swl_to_confirm;
    out.with_image += part.with_image;
    for (const auto& [slot, card] : part.hits) last_card[slot] = card;  // a later card wins
  }
  out.queued.reserve(data.cards.size());
  for (const std::size_t card : last_card) {
    if (card != SIZE_MAX) out.queued.insert(card);
  }
  return out;
}

using PageGroupCounts = std::array<GroupCounts, 3>;  // by CardPage

// Counts a card with these facts and comparisons into (`sign` 1) or out of (-1) its groups on
// every card page.
void count_card(PageGroupCounts& counts, CardFacts f, LogMatchKind log_kind, SwlMatchKind swl_kind, int sign = 1) {
  for (const CardPage page : card_pages) {
    const unsigned bits = card_group_bits(page, f, log_kind, swl_kind);
    GroupCounts& c = counts[static_cast<std::size_t>(page)];
    for (std::size_t g = 0; g < card_group_count; ++g) c[g] += static_cast<std::uint64_t>(sign) * ((bits >> g) & 1u);
  }
}

void add_group_counts(PageCache& cache, std::size_t card, CardFacts f, int sign) {
  count_card(cache.group_counts, f, log_match_at(cache.log_matches, card).kind, swl_match_at(cache.swl_matches, card).kind,
             sign);
}

void count_groups(PageCache& cache) {
  std::vector<PageGroupCounts> parts(range_count(cache.facts.size(), cards_per_thread));
  for_each_range(cache.facts.size(), cards_per_thread, [&](std::size_t part, std::size_t first, std::size_t last) {
    PageGroupCounts& mine = parts[part];
    for (GroupCounts& counts : mine) counts.fill(0);
    for (std::size_t i = first; i < last; ++i) {
      count_card(mine, cache.facts[i], log_match_at(cache.log_matches, i).kind, swl_match_at(cache.swl_matches, i).kind);
    }
  });
  for (GroupCounts& counts : cache.group_counts) counts.fill(0);
  for (const auto& mine : parts) {
    for (std::size_t p = 0; p < 3; ++p) {
      for (std::size_t g = 0; g < card_group_count; ++g) cache.group_counts[p][g] += mine[p][g];
    }
  }
}

// Whether the card's key is in the image queue.
bool key_queued(const AccountData& data, const Card& card) {
  const std::string key = qso_match_key(card.qso);
  return std::find(data.queue.begin(), data.queue.end(), key) != data.queue.end();
}

// A card whose state was noted as changed, as it is now.
struct CardUpdate {
  std::size_t card;
  CardFacts facts;
  bool queued;
};

// The noted cards at `positions` as they are now; none when one lies past the cards.
std::optional<std::vector<CardUpdate>> card_updates(const AccountData& data, const std::vector<std::size_t>& positions) {
  std::vector<CardUpdate> out;
  out.reserve(positions.size());
  for (const std::size_t p : positions) {
    if (p >= data.cards.size()) return std::nullopt;
    out.push_back({p, card_facts(data.cards[p]), false});
  }
  if (out.size() == 1) {
    out.front().queued = key_queued(data, data.cards[out.front().card]);
    return out;
  }
  // Many cards (an upload's batch): one walk over the queue finds which of their keys it holds.
  std::vector<std::string> keys;
  keys.reserve(out.size());
  for (const CardUpdate& c : out) keys.push_back(qso_match_key(data.cards[c.card].qso));
  const KeySet wanted(keys.begin(), keys.end());
  KeySet queued;
  for (const std::string& k : data.queue) {
    if (wanted.contains(k)) queued.insert(k);
  }
  for (std::size_t i = 0; i < out.size(); ++i) out[i].queued = queued.contains(keys[i]);
  return out;
}

// Brings what `cache` holds of the cards alone (their facts, the counts that need no
// comparison, the queued marks) up to date with `updates`; with `groups`, also the groups'
// counts, for which the cache's comparisons must be those of the cards.
void apply_card_updates(PageCache& cache, const std::vector<CardUpdate>& updates, bool groups) {
  for (const CardUpdate& c : updates) {
    const CardFacts before = cache.facts[c.card];
    if (groups) {
      add_group_counts(cache, c.card, before, -1);
      add_group_counts(cache, c.card, c.facts, 1);
    }
    if (before.to_confirm()) --(before.swl ? cache.swl_to_confirm_count : cache.to_confirm_count);
    if (c.facts.to_confirm()) ++(c.facts.swl ? cache.swl_to_confirm_count : cache.to_confirm_count);
    cache.with_image_count += (c.facts.image ? 1u : 0u);
    cache.with_image_count -= (before.image ? 1u : 0u);
    cache.facts[c.card] = c.facts;
    if (c.queued) {
      cache.queued_cards.insert(c.card);
    } else {
      cache.queued_cards.erase(c.card);
    }
  }
}

// The single-card path: true when the change since the last call was noted card by card and
// the cache now holds what a rebuild would; false (nothing changed) when it needs a rebuild.
bool update_noted_cards(PageCache& cache, const CoreState& st) {
  const AccountData& data = *st.account_data;
  if (cache.version_seen == 0 || !cache.keys_unique || st.log_version != cache.log_version_seen ||
      cache.facts.size() != data.cards.size() || cache.answers.size() != data.log.size()) {
    return false;
  }
  const std::optional<std::vector<std::size_t>> cards = cards_changed_since(st, cache.version_seen);
  if (!cards) return false;
  const std::optional<std::vector<CardUpdate>> updates = card_updates(data, *cards);
  if (!updates) return false;
  for (const CardUpdate& c : *updates) {
    // A noted change leaves the contact and its confirmation alone: the comparisons and the
    // answers stand. Anything else is worked out again.
    const CardFacts before = cache.facts[c.card];
    if (c.facts.confirm != before.confirm || c.facts.swl != before.swl) return false;
  }
  apply_card_updates(cache, *updates, true);
  for (const CardUpdate& c : *updates) cache.edits.push_back(CardEdit{++cache.edit_serial, c.card});
  if (cache.edits.size() > card_edits_kept) {
    cache.edits.erase(cache.edits.begin(),
                      cache.edits.begin() + static_cast<std::ptrdiff_t>(cache.edits.size() - card_edits_kept));
  }
  cache.version_seen = st.data_version;
  return true;
}

// What `cache` holds of the cards alone, carried over to `fresh` when since the cache was made
// only noted changes of single cards' states and changes of the log alone came: the cards'
// contacts, so their keys, are as they were, and the noted cards are worked out again. False
// (nothing carried) otherwise.
bool carry_card_states(PageCache& fresh, const PageCache& cache, const CoreState& st) {
  const AccountData& data = *st.account_data;
  if (cache.version_seen == 0 || !cache.keys_unique || cache.facts.size() != data.cards.size()) return false;
  const std::optional<std::vector<std::size_t>> cards = card_states_changed_since(st, cache.version_seen);
  if (!cards) return false;
  const std::optional<std::vector<CardUpdate>> updates = card_updates(data, *cards);
  if (!updates) return false;
  fresh.facts = cache.facts;
  fresh.queued_cards = cache.queued_cards;
  fresh.to_confirm_count = cache.to_confirm_count;
  fresh.swl_to_confirm_count = cache.swl_to_confirm_count;
  fresh.with_image_count = cache.with_image_count;
  fresh.keys_unique = true;
  apply_card_updates(fresh, *updates, false);
  return true;
}

// Everything but the log's own tables worked out again; those are kept while the log stays,
// and taken over from the merge that prepared them for a new log (`take_prepared`).
void rebuild(PageCache& cache, CoreState& st, bool take_prepared) {
  const AccountData& data = *st.account_data;
  PageCache fresh;
  const bool log_same = cache.version_seen != 0 && cache.log_version_seen == st.log_version &&
                        cache.log_index.entries() == data.log.size();
  std::shared_ptr<LogTables> prepared;
  if (take_prepared) prepared = std::exchange(st.log_tables, nullptr);  // a stale one is let go too
  const bool prepared_fits = prepared && st.log_tables_version == st.log_version &&
                             prepared->index.entries() == data.log.size() &&
                             prepared->order.entries() == data.log.size();
  if (log_same) {
    fresh.log_index = std::move(cache.log_index);
    fresh.log_order = std::move(cache.log_order);
  } else if (prepared_fits) {
    fresh.log_index = std::move(prepared->index);
    fresh.log_order = std::move(prepared->order);
  }
  // The comparisons made with the tables hold while the cards' contacts and states are as they
  // were compared: every change since was noted card by card.
  std::optional<CardComparisons> compared;
  if (prepared_fits && !log_same && prepared->comparisons &&
      prepared->comparisons->log_matches.size() == data.cards.size() &&
      prepared->comparisons->swl_matches.size() == data.cards.size() &&
      prepared->comparisons->answers.size() == data.log.size() &&
      cards_changed_since(st, st.log_tables_cards_version)) {
    compared = std::move(prepared->comparisons);
  }
  const bool index_needed = !log_same && !prepared_fits;
  // Two strands side by side, each loop in them split over a few threads: the log's index when
  // the log is new, then the comparisons of the cards with the log; and the pass for the
  // cards' facts, counts and queued cards with the check of the keys (unless only the log and
  // single cards' states changed since the last rebuild: those are carried over then), the
  // log's answers as the outbox gives them, and, once the index stands, the check of the cards
  // that the facts tell are listeners' reports. Then, from the facts, the answers the cards
  // give, and the groups' counts. A merge that brought the log may have made the comparisons
  // already. A small account stays on this thread: starting threads would cost more than they
  // save.
  const auto side_by_side = [large = data.cards.size() >= cards_per_thread](auto&& first, auto&& second) {
    if (large) {
      run_side_by_side(first, second);
    } else {
      first();
      second();
    }
  };
  const bool cards_carried = carry_card_states(fresh, cache, st);
  if (!compared) work_meter::walked(data.cards.size() + data.log.size());
  // The large lists made again are made in the memory of the lists they replace, which is
  // already in use: a fresh allocation of that size costs the first touch of every page.
  if (index_needed) fresh.log_index = std::move(cache.log_index);
  if (!compared) {
    fresh.log_matches = std::move(cache.log_matches);
    fresh.swl_matches = std::move(cache.swl_matches);
  }
  CardPass pass;
  std::vector<LogAnswer> answers;
  std::latch index_ready(1);
  bool index_failed = false;
  side_by_side(
      [&] {
        if (compared) return index_ready.count_down();
        try {
          if (index_needed) fresh.log_index.build(data.log);
        } catch (...) {
          index_failed = true;
          index_ready.count_down();
          throw;
        }
        index_ready.count_down();
        match_cards_to_log(data.cards, data.log, fresh.log_index, fresh.log_matches);
      },
      [&] {
        if (!cards_carried) {
          pass = card_pass(data, true);
          // Single-card updates need every card to be told by its key alone.
          fresh.keys_unique = keys_unique(pass.signs, [&](std::size_t i) { return key_fields_of(data.cards[i].qso); });
        }
        if (compared) return;
        answers = outbox_answers(data.log);
        const std::vector<CardFacts>& facts = cards_carried ? fresh.facts : pass.facts;
        std::vector<std::size_t> reports;
        for (std::size_t i = 0; i < facts.size(); ++i) {
          if (facts[i].swl) reports.push_back(i);
        }
        index_ready.wait();
        if (!index_failed) match_swl_reports(data.cards, data.log, fresh.log_index, reports, fresh.swl_matches);
      });
  if (!cards_carried) {
    fresh.facts = std::move(pass.facts);
    fresh.queued_cards = std::move(pass.queued);
    fresh.to_confirm_count = pass.to_confirm;
    fresh.swl_to_confirm_count = pass.swl_to_confirm;
    fresh.with_image_count = pass.with_image;
  }
  if (compared) {
    fresh.log_matches = std::move(compared->log_matches);
    fresh.answers = std::move(compared->answers);
    fresh.swl_matches = std::move(compared->swl_matches);
    count_groups(fresh);
  } else {
    // One walk over the facts and the comparisons, which are small: the answers the cards
    // give, and the groups.
    for (GroupCounts& counts : fresh.group_counts) counts.fill(0);
    for (std::size_t i = 0; i < fresh.facts.size(); ++i) {
      const LogMatch& m = fresh.log_matches[i];
      add_card_answer(answers, m, fresh.facts[i].status());
      count_card(fresh.group_counts, fresh.facts[i], m.kind, fresh.swl_matches[i].kind);
    }
    fresh.answers = std::move(answers);
  }
  fresh.generation = cache.generation + 1;
  fresh.edit_serial = cache.edit_serial;
  fresh.answers_generation = cache.answers_generation + (fresh.answers == cache.answers && log_same ? 0 : 1);
  fresh.version_seen = st.data_version;
  fresh.log_version_seen = st.log_version;
  cache = std::move(fresh);
}

}  // namespace

PositionSet queued_card_positions(const AccountData& data) {
  return card_pass(data, false).queued;
}

bool is_still_to_confirm(const Card& card) noexcept { return card_facts(card).to_confirm(); }

void refresh_page_cache(PageCache& cache, Locked& state) {
  if (state->data_version == cache.version_seen) return;
  try {
    if (update_noted_cards(cache, *state)) return;
  } catch (const std::bad_alloc&) {
    cache.version_seen = 0;  // updated in part: only a rebuild can be trusted now
  }
  try {
    rebuild(cache, *state, true);
  } catch (const std::bad_alloc&) {
    // The old lists stay, but for those whose memory the rebuild had taken over; their readers
    // tolerate lists built for other data. The next call rebuilds everything again.
    cache.version_seen = 0;
  }
}

PageCache rebuilt_page_cache(Locked& state) {
  PageCache cache;
  rebuild(cache, *state, false);
  return cache;
}

}  // namespace quiravel
