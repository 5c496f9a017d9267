#pragma once
// The log's order in each sortable column of the log table that depends on the log alone,
// worked out once per log: the page rebuilds its rows often (a chip, a search, a sort) and the
// log changes seldom, so a sort compares small numbers instead of reading the large entries.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "model/log_index.hpp"
#include "model/match.hpp"
#include "model/records.hpp"

namespace quiravel {

// Sort key of a band name: the number before its first letter (0 when there is none), divided
// by 100 for "cm" and by 1000 for "mm", negated, so ascending keys put the longest wave first.
double band_sort_key(std::string_view band) noexcept;

// The log's entries in the order of each column (0 call, 1 time, 2 band, 3 mode, 4 report
// sent): ascending by the column's value (texts byte by byte, modes as the submode when there
// is one, bands by band_sort_key, times oldest first), entries of equal value newest first,
// then in log order; and where each run of equal values starts. A table sorted by a column,
// in either direction, is then a walk over this order (the runs taken backwards when
// descending) that keeps the visible rows: no sort at all. Each column is made when a sort
// first needs it, or all at once by `make_all` (on the thread that prepares a merge, beside
// the merged log).
//
// Every order starts from the log's time order, which the log's index already holds: the time
// column is that order itself, and another column puts the entries, taken newest first, in
// the buckets of their values (a column with few distinct values, as bands, modes and reports
// mostly are, is told apart without sorting the entries at all).
class LogOrderKeys {
 public:
  static constexpr std::size_t columns = 5;

  struct Order {
    std::vector<std::uint32_t> entries;  // log positions
    std::vector<std::uint32_t> runs;     // where each run of equal values starts; then the end
  };

  // The order of `column` for `log`, made now unless it is there already. Orders made for a
  // log of another length are dropped first. `by_time` may hold the log's time order (the
  // index's, or sorted_log_times); without it the log's times are sorted here.
  const Order& order(const LogList& log, std::size_t column, std::span<const LogTime> by_time = {});
  // Every column at once.
  void make_all(const LogList& log, std::span<const LogTime> by_time = {});
  // The orders made so far refer to a log of this many entries.
  std::size_t entries() const noexcept { return entries_; }

 private:
  void make(const LogList& log, std::size_t column, std::span<const LogTime> by_time);

  std::array<Order, columns> orders_;
  std::array<bool, columns> made_{};
  // The entries newest first, entries of equal time in log order: the order within every run
  // of equal values. Made with the first order.
  std::vector<std::uint32_t> newest_first_;
  std::size_t entries_ = 0;
};

// The log's own tables for the window, made from one log: its index (by call and by time) and
// its order keys, every column made. A merge prepares them beside the merged log, off the
// shared lock, so the frame that shows the new log builds none of them under it; and with them
// the comparisons of the account's cards with the merged log, made from the cards as they
// stood then (whoever hands the tables on says for which cards they still hold).
struct LogTables {
  LogIndex index;
  LogOrderKeys order;
  std::optional<CardComparisons> comparisons;
};
LogTables make_log_tables(const LogList& log);

}  // namespace quiravel
