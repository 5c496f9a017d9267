// The country of each card. Every step is a hash probe with a view into one reused buffer, so a
// lookup allocates nothing but its answer.
#include <algorithm>

#include "country/country_table.hpp"
#include "model/parallel.hpp"
#include "model/prefetch.hpp"
#include "model/text.hpp"

namespace quiravel {
namespace {

// Suffixes after a "/" that say how the station works, not where it is.
bool is_operating_suffix(std::string_view s) {
  if (s == "QRP" || s == "SWL" || s == "MM" || s == "AM" || s == "LH") return true;
  return s.size() == 1 && std::string_view("ABJMPR").find(s.front()) != std::string_view::npos;
}

bool all_digits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The part of a call that names its country: of "P1/P2/...", only P1 and P2 count.
std::string_view base_call(std::string_view full) {
  const std::size_t slash = full.find('/');
  if (slash == std::string_view::npos) return full;
  const std::string_view p1 = full.substr(0, slash);
  std::string_view p2 = full.substr(slash + 1);
  p2 = p2.substr(0, p2.find('/'));
  if (is_operating_suffix(p2) || all_digits(p2)) return p1;
  return p2.size() < p1.size() ? p2 : p1;
}

const EntityIndex* find_key(const EntityMap& map, const KeyIndex& index, std::string_view key, std::uint64_t h) {
  if (!index.empty()) return index.find(key, h);
  const auto it = map.find(key);
  return it == map.end() ? nullptr : &it->second;
}

const std::string* table_answer(const CountryTable& table, std::string_view call, std::string& full) {
  full.assign(trim_unicode_space(call));
  ascii_upper_in_place(full);
  const auto name = [&table](const EntityIndex* i) {
    return i != nullptr && *i < table.names.size() ? &table.names[*i] : nullptr;
  };

  if (!full.empty() && !table.calls.empty()) {
    if (const auto* n = name(find_key(table.calls, table.call_index, full, KeyIndex::hash(full)))) return n;
  }
  const std::string_view base = base_call(full);
  if (base.empty()) return nullptr;
  if (base.size() != full.size() && !table.calls.empty()) {
    if (const auto* n = name(find_key(table.calls, table.call_index, base, KeyIndex::hash(base)))) return n;
  }
  if (table.prefixes.empty()) return nullptr;

  // The hashes of the base's first 1, 2, ... bytes, made in one pass; longer prefixes (only a
  // strange file has them) are hashed one by one.
  constexpr std::size_t kept = 16;
  std::size_t longest = std::min(base.size(), std::max<std::size_t>(table.max_prefix_len, 1));
  if (longest >= 2 && table.prefix_reach.size() == prefix_reach_slots) {
    const std::size_t reach = table.prefix_reach[two_bytes(base)];
    if (reach < 255) longest = std::max<std::size_t>(std::min(longest, reach), 1);
  }
  std::uint64_t hashes[kept + 1];
  std::uint64_t h = KeyIndex::hash_start;
  for (std::size_t n = 1; n <= std::min(longest, kept); ++n) hashes[n] = h = KeyIndex::hash_step(h, base[n - 1]);
  for (std::size_t n = longest; n >= 1; --n) {
    if (n < base.size() && is_continuation_byte(base[n])) continue;
    const std::string_view prefix = base.substr(0, n);
    const std::uint64_t ph = n <= kept ? hashes[n] : KeyIndex::hash(prefix);
    if (const auto* found = name(find_key(table.prefixes, table.prefix_index, prefix, ph))) return found;
  }
  return nullptr;
}

// The answer once the table's is known: the table's, else the log's country for the call as
// stored, else the card's own.
std::string_view country_after_table(const Card& card, const std::string* table_answer,
                                     const CallCountryMap& log_countries) {
  if (table_answer != nullptr) return *table_answer;
  if (!card.qso.call.empty()) {
    if (const std::optional<std::string_view> country = log_countries.find(card.qso.call)) return *country;
  }
  return card.qso.country;
}

}  // namespace

std::string_view card_country(const Card& card, const CountryTable* table, const CallCountryMap& log_countries,
                              std::string& scratch) {
  const std::string* answer = table != nullptr ? table_answer(*table, card.qso.call, scratch) : nullptr;
  return country_after_table(card, answer, log_countries);
}

std::vector<const std::string*> table_answers(const CardList& cards, const CountryTable* table) {
  std::vector<const std::string*> out(cards.size(), nullptr);
  if (table == nullptr) return out;
  // Each card's answer is a few hash probes; a large list keeps several cores busy with them.
  for_each_range(cards.size(), cards_per_thread, [&](std::size_t, std::size_t first, std::size_t last) {
    std::string scratch;
    for (std::size_t i = first; i < last; ++i) {
      if (i + records_ahead < last) __builtin_prefetch(&cards[i + records_ahead].qso.call);
      out[i] = table_answer(*table, cards[i].qso.call, scratch);
    }
  });
  return out;
}

std::vector<std::string> card_countries_from(const CardList& cards,
                                             const std::vector<const std::string*>& answers,
                                             const CallCountryMap& log_countries) {
  std::vector<std::string> out(cards.size());
  for_each_range(cards.size(), cards_per_thread, [&](std::size_t, std::size_t first, std::size_t last) {
    for (std::size_t i = first; i < last; ++i) {
      if (i + records_ahead < last) prefetch_call_and_country(cards[i + records_ahead].qso);
      out[i] = country_after_table(cards[i], i < answers.size() ? answers[i] : nullptr, log_countries);
    }
  });
  return out;
}

std::vector<std::string> lookup_card_countries(const CardList& cards, const CountryTable* table,
                                               const CallCountryMap& log_countries) {
  return card_countries_from(cards, table_answers(cards, table), log_countries);
}

}  // namespace quiravel
