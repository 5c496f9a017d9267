#pragma once
// Early reads for loops over large records. Cards and log entries are several hundred bytes
// each; a loop that does real work on each one leaves the memory idle between them unless it
// asks in advance for the few cache lines it will read.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/records.hpp"

namespace quiravel {

// Number of records asked for in advance by the loops that walk cards or log entries.
inline constexpr std::size_t records_ahead = 8;

// Asks for the cache lines that hold the bytes from `first` up to `last`.
inline void prefetch_between(const void* first, const void* last) noexcept {
  constexpr std::uintptr_t line = 64;
  const auto end = reinterpret_cast<std::uintptr_t>(last);
  for (std::uintptr_t a = reinterpret_cast<std::uintptr_t>(first) & ~(line - 1); a < end; a += line) {
    __builtin_prefetch(reinterpret_cast<const void*>(a));
  }
}

// The fields of a contact that the comparisons read: call and time, then band and modes.
inline void prefetch_call_and_time(const Qso& q) noexcept { prefetch_between(&q.call, &q.when + 1); }
inline void prefetch_compared_fields(const Qso& q) noexcept { prefetch_between(&q.call, &q.submode + 1); }

// The two fields of a contact that the country lookups read, far apart in the record.
inline void prefetch_call_and_country(const Qso& q) noexcept {
  __builtin_prefetch(&q.call);
  __builtin_prefetch(&q.country);
}

// The fields of a card that its groups depend on (the call is read only for some cards).
inline void prefetch_group_fields(const Card& c) noexcept { prefetch_between(&c.swl, &c.image + 1); }

}  // namespace quiravel
