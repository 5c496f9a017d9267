// The country of each card. Every step is a hash probe with a view into one reused buffer, so a
// lookup allocates nothing but its answer.
#include <algorithm>

#include "country/country_table.hpp"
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

}  // namespace

CallCountryMap log_call_countries(const LogList& log) {
  CallCountryMap map;
  map.reserve(log.size());
  for (const LogEntry& e : log) {
    if (!e.qso.country.empty()) map.insert_or_assign(std::string_view(e.qso.call), std::string_view(e.qso.country));
  }
  return map;
}

std::string_view card_country(const Card& card, const CountryTable* table, const CallCountryMap& log_countries,
                              std::string& scratch) {
  if (table != nullptr) {
    if (const std::string* name = table_answer(*table, card.qso.call, scratch)) return *name;
  }
  if (!card.qso.call.empty()) {
    if (const auto it = log_countries.find(card.qso.call); it != log_countries.end()) return it->second;
  }
  return card.qso.country;
}

std::vector<std::string> lookup_card_countries(const CardList& cards, const CountryTable* table,
                                               const CallCountryMap& log_countries) {
  std::vector<std::string> out;
  out.reserve(cards.size());
  std::string scratch;
  for (const Card& card : cards) out.emplace_back(card_country(card, table, log_countries, scratch));
  return out;
}

}  // namespace quiravel
