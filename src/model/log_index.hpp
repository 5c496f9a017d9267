#pragma once
// The station log indexed for the comparisons with the cards: every entry sorted by time, and
// the entries grouped by a hash of their call, each group in time order, so that a card looks
// only at the entries of its call near its time, and a listener's report only at the entries
// near its time. Built once per rebuild, in a few passes and a handful of allocations.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "model/records.hpp"

namespace quiravel {

// One entry of the time-sorted log: its contact time and its position in the log, packed in
// 16 bytes (a log of four billion entries could not be held in memory).
struct LogTime {
  std::int64_t secs = 0;
  std::uint32_t nanos = 0;
  std::uint32_t position = 0;

  LogTime() = default;
  LogTime(DateTime when, std::size_t pos) noexcept
      : secs(when.secs), nanos(when.nanos), position(static_cast<std::uint32_t>(pos)) {}
  DateTime when() const noexcept { return DateTime{secs, nanos}; }

  friend bool operator==(const LogTime&, const LogTime&) = default;
};

// The log's (time, position) pairs sorted by time; equal times keep log order.
std::vector<LogTime> sorted_log_times(const LogList& log);

// Position in `sorted` of the first pair not earlier than t minus `window_secs` (the size of
// the list when there is none).
std::size_t window_start_index(std::span<const LogTime> sorted, DateTime t, std::int64_t window_secs) noexcept;

// A hash of a call for the index: a handful of instructions for the short texts calls are.
inline std::uint32_t call_hash(std::string_view call) noexcept {
  const auto load = [&call](std::size_t at, std::size_t bytes) {
    std::uint64_t w = 0;
    std::memcpy(&w, call.data() + at, bytes);
    return w;
  };
  // (first bytes, last bytes, length) tells calls of up to 16 bytes apart; longer ones fold
  // their middle into the first part.
  const std::size_t n = call.size();
  std::uint64_t a = 0, b = 0;
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8) a = (a ^ load(i, 8)) * 0x9e3779b97f4a7c15ULL;
    b = load(n - 8, 8);
  } else if (n >= 4) {
    a = load(0, 4);
    b = load(n - 4, 4);
  } else if (n > 0) {
    a = static_cast<unsigned char>(call[0]) | std::uint64_t{static_cast<unsigned char>(call[n / 2])} << 8;
    b = static_cast<unsigned char>(call[n - 1]);
  }
  std::uint64_t h = a * 0x9e3779b97f4a7c15ULL + b + n * 0xd6e8feb86659fd93ULL;
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  return static_cast<std::uint32_t>(h >> 32);
}

// The index holds positions into the log it was built from, not the log itself: it is kept
// while the log stays the same (the window keeps it across changes of the cards, and a merge
// prepares it beside the merged log that then replaces the old one), and is read together
// with that log. Build it again after any change of the log.
class LogIndex {
 public:
  LogIndex() = default;
  explicit LogIndex(const LogList& log) { build(log); }

  // Builds the index of `log` in place of the one it held, in the same memory: an index made
  // again after every change of a large log then touches no page it has not touched before.
  void build(const LogList& log);

  // The number of entries of the log it was built from.
  std::size_t entries() const noexcept { return by_time_.size(); }
  const std::vector<LogTime>& by_time() const noexcept { return by_time_; }

  // One entry of the call index. Positions fit 32 bits: a log of four billion entries could
  // not be held in memory.
  struct CallEntry {
    std::int64_t secs;       // the entry's time, whole seconds (the fraction left out)
    std::uint32_t position;  // in the log
    std::uint32_t hash;      // call_hash of its call
  };

  // The entries whose call hashes like `hash` (call_hash of a call) and whose time lies within
  // `reach_secs` of t, and a few more: entries of other calls and entries up to a second
  // outside the reach may be among them, so the caller checks the call, the hash and the time.
  // In time order.
  std::span<const CallEntry> entries_near(std::uint32_t hash, DateTime t, std::int64_t reach_secs) const noexcept {
    if (directory_.empty()) return {};
    const CallEntry* first = entries_.data() + directory_[hash >> shift_];
    const CallEntry* last = entries_.data() + directory_[(hash >> shift_) + 1];
    const std::int64_t from = add_seconds(t, -reach_secs).secs;
    const std::int64_t until = add_seconds(t, reach_secs).secs;
    first = std::partition_point(first, last, [&](const CallEntry& x) { return x.secs < from; });
    last = std::partition_point(first, last, [&](const CallEntry& x) { return x.secs <= until; });
    return {first, last};
  }

  // Asks the memory for the entries of that hash ahead of `entries_near`.
  void prefetch(std::uint32_t hash) const noexcept {
    if (!directory_.empty()) __builtin_prefetch(entries_.data() + directory_[hash >> shift_]);
  }

 private:
  std::vector<LogTime> by_time_;
  unsigned shift_ = 28;                 // a call's bucket is its hash shifted right by this
  std::vector<std::uint32_t> directory_;  // per bucket: start of its entries; one more at the end
  std::vector<CallEntry> entries_;  // by bucket, each bucket in time order
  std::vector<std::uint32_t> hashes_;  // call_hash of each entry, by log position
};

}  // namespace quiravel
