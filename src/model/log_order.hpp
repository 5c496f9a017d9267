#pragma once
// The log's order in each sortable column of the log table that depends on the log alone,
// worked out once per log: the page rebuilds its rows often (a chip, a search, a sort) and the
// log changes seldom, so a sort compares small numbers instead of reading the large entries.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "model/log_index.hpp"
#include "model/records.hpp"

namespace quiravel {

// Sort key of a band name: the number before its first letter (0 when there is none), divided
// by 100 for "cm" and by 1000 for "mm", negated, so ascending keys put the longest wave first.
double band_sort_key(std::string_view band) noexcept;

// Each log entry's rank among the log's values of a column (0 call, 1 time, 2 band, 3 mode,
// 4 report sent), equal values sharing a rank, in the column's ascending order (texts byte by
// byte, modes as the submode when there is one, bands by band_sort_key, times oldest first).
// Each column is made when a sort first needs it, or all at once by `make_all` (on the thread
// that prepares a merge, beside the merged log).
class LogOrderKeys {
 public:
  static constexpr std::size_t columns = 5;

  // The ranks of `column` for `log`, made now unless they are there already. Ranks made for a
  // log of another length are dropped first.
  const std::vector<std::uint32_t>& ranks(const LogList& log, std::size_t column);
  // Every column at once. `by_time` may hold the log's time order (sorted_log_times), which
  // the time ranks then start from.
  void make_all(const LogList& log, std::span<const LogTime> by_time = {});
  // The ranks made so far refer to a log of this many entries.
  std::size_t entries() const noexcept { return entries_; }

 private:
  std::array<std::vector<std::uint32_t>, columns> ranks_;
  std::array<bool, columns> made_{};
  std::size_t entries_ = 0;
};

// A row and the 64-bit number it is sorted by.
struct KeyedRow {
  std::uint64_t key;
  std::size_t position;
};
// A stable sort by `key` (a radix sort: a few passes, no comparisons).
void sort_keyed_rows(std::vector<KeyedRow>& rows);

}  // namespace quiravel
