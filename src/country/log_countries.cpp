// The call-to-country map of the user's log. Built whenever the log changes and probed for every
// card the country file does not answer. A probe touches one slot, and on a tag match the call's
// text, with its country right after it.
#include <algorithm>
#include <limits>
#include <stdexcept>

#include "country/country_table.hpp"
#include "model/parallel.hpp"
#include "model/prefetch.hpp"

namespace quiravel {

namespace {

std::uint32_t checked_u32(std::size_t v) {
  if (v > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("the log's calls exceed 4 GiB");
  return static_cast<std::uint32_t>(v);
}

// How full a probe array may get, in eighths. Fuller arrays mean fewer fresh pages for a large
// log, which cost more than the somewhat longer probes.
constexpr std::size_t max_load_eighths = 7;

std::uint32_t tag_of(std::uint64_t h) noexcept { return static_cast<std::uint32_t>(h >> 32) | 1u; }

}  // namespace

CallCountryMap::CallCountryMap(std::initializer_list<std::pair<std::string_view, std::string_view>> pairs) {
  for (const auto& [call, country] : pairs) assign(call, country);
}

std::uint64_t CallCountryMap::hash(std::string_view s) noexcept {
  // FNV-1a with a final mix, so that calls differing only in their last characters spread over
  // the low bits that pick the slot.
  std::uint64_t h = 14695981039346656037ull;
  for (const char c : s) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  return h ^ (h >> 32);
}

bool CallCountryMap::empty() const noexcept {
  return std::all_of(parts_.begin(), parts_.end(), [](const Part& p) { return p.used == 0; });
}

void CallCountryMap::Part::reserve(std::size_t wanted) {
  std::size_t capacity = 64;
  while (capacity * max_load_eighths < wanted * 8) capacity *= 2;
  if (capacity <= slots.size()) return;
  // About as many bytes of text as a call and a country take.
  texts.reserve(wanted * 20);
  std::vector<Slot> old = std::exchange(slots, std::vector<Slot>(capacity));
  const std::size_t mask = capacity - 1;
  for (const Slot& s : old) {
    if (s.tag == 0) continue;
    std::size_t i = static_cast<std::size_t>(hash(call(s))) & mask;
    while (slots[i].tag != 0) i = (i + 1) & mask;
    slots[i] = s;
  }
}

void CallCountryMap::Part::assign(std::uint64_t h, std::string_view new_call, std::string_view new_country) {
  if ((used + 1) * 8 > slots.size() * max_load_eighths) reserve(std::max<std::size_t>(used * 2, 32));
  const std::uint32_t tag = tag_of(h);
  const std::size_t mask = slots.size() - 1;
  std::size_t i = static_cast<std::size_t>(h) & mask;
  while (slots[i].tag != 0 && (slots[i].tag != tag || call(slots[i]) != new_call)) i = (i + 1) & mask;
  Slot& s = slots[i];
  if (s.tag != 0) {
    // The same call is usually logged with the same country again: nothing to store then.
    if (country(s) == new_country) return;
  } else {
    ++used;
  }
  s = Slot{tag, checked_u32(texts.size()), checked_u32(new_call.size()), checked_u32(new_country.size())};
  texts.append(new_call);
  texts.append(new_country);
}

const CallCountryMap::Slot* CallCountryMap::Part::find(std::uint64_t h, std::string_view wanted) const noexcept {
  if (slots.empty()) return nullptr;
  const std::uint32_t tag = tag_of(h);
  const std::size_t mask = slots.size() - 1;
  for (std::size_t i = static_cast<std::size_t>(h) & mask;; i = (i + 1) & mask) {
    const Slot& s = slots[i];
    if (s.tag == 0) return nullptr;
    if (s.tag == tag && call(s) == wanted) return &s;
  }
}

void CallCountryMap::assign(std::string_view call, std::string_view country) {
  parts_.back().assign(hash(call), call, country);
}

std::optional<std::string_view> CallCountryMap::find(std::string_view call) const noexcept {
  const std::uint64_t h = hash(call);
  for (auto p = parts_.rbegin(); p != parts_.rend(); ++p) {
    if (const Slot* s = p->find(h, call)) return p->country(*s);
  }
  return std::nullopt;
}

CallCountryMap log_call_countries(const LogList& log) {
  // A large log is mapped in stretches on a few threads, each stretch into its own part.
  CallCountryMap map;
  map.parts_.resize(range_count(log.size(), log_entries_per_thread));
  for_each_range(log.size(), log_entries_per_thread, [&](std::size_t part, std::size_t first, std::size_t last) {
    CallCountryMap::Part& mine = map.parts_[part];
    // At most one call for each entry with a country; logs give about half their entries one.
    mine.reserve((last - first) / 2);
    for (std::size_t i = first; i < last; ++i) {
      if (i + records_ahead < last) prefetch_call_and_country(log[i + records_ahead].qso);
      const Qso& q = log[i].qso;
      if (!q.country.empty()) mine.assign(CallCountryMap::hash(q.call), q.call, q.country);
    }
  });
  return map;
}

}  // namespace quiravel
