#pragma once
// The rules behind the rows of the four tables (three card pages and the log): which rows a
// chip and the search words keep, their order, and the keys that name them. The frame builds
// a table's visible rows from these when its rows key changes; the pages never filter or sort.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/groups.hpp"
#include "model/keys.hpp"
#include "model/log_order.hpp"
#include "model/match.hpp"
#include "model/records.hpp"

namespace quiravel {

// The account's card list and log as the account data hold them; the code here uses only
// size, indexing and iteration, so it does not care whether they are contiguous.
using CardList = decltype(AccountData::cards);
using LogList = decltype(AccountData::log);

// Index of a table into the App's chips and sort states.
enum class TableIndex : std::uint8_t { ToConfirm = 0, Inbox = 1, Log = 2, SwlReports = 3 };
inline constexpr std::size_t table_count = 4;

constexpr TableIndex card_table_index(CardPage page) noexcept {
  switch (page) {
    case CardPage::ToConfirm: return TableIndex::ToConfirm;
    case CardPage::SwlReports: return TableIndex::SwlReports;
    case CardPage::Inbox: break;
  }
  return TableIndex::Inbox;
}

// How one table is sorted. Column 1 is the contact time; every table starts newest first.
struct SortState {
  std::uint64_t column = 1;
  bool descending = true;
  friend bool operator==(const SortState&, const SortState&) = default;
};

// The words of a search text: split at white space, ASCII letters upper-cased. A blank text
// gives none.
std::vector<std::string> search_words(std::string_view text);

// Whether every word hits the contact: inside the call; equal to the upper-cased band; equal
// to the effective mode or to the mode; a prefix of the upper-cased locator; inside the date
// written as dd/mm/yyyy. No words: true.
bool record_matches_search(const Qso& qso, std::span<const std::string> words);

// What a card table's rows are chosen and ordered by.
struct CardRowContext {
  CardPage page = CardPage::ToConfirm;
  std::uint64_t chip = 0;  // the table's chosen group chip
  const CardList& cards;
  const std::vector<LogMatch>& log_matches;
  const std::vector<SwlMatch>& swl_matches;
};

// The card at `position` is in the chosen group of the page and matches every word.
bool card_row_visible(const CardRowContext& ctx, std::span<const std::string> words, std::size_t position);

// The log entry at `position` suits the chip (0 every entry, 1 without an answer, 2 answered,
// 3 never sent; any other chip keeps none) and matches every word.
bool log_row_visible(std::size_t position, std::uint64_t chip, const std::vector<LogAnswer>& answers,
                     const LogList& log, std::span<const std::string> words);

// The log positions, ascending, that `log_row_visible` keeps. A search over a long log is
// split over a few threads.
std::vector<std::size_t> visible_log_rows(const LogList& log, std::uint64_t chip, const std::vector<LogAnswer>& answers,
                                          std::span<const std::string> words);

// The "comes before" tests of the stable sorts. Columns of the card tables: 0 call, 1 time,
// 2 band, 3 mode, 4 received date, 5 the page's verdict, 6 image; of the log table: 0 call,
// 1 time, 2 band, 3 mode, 4 report sent, 5 answer. Another column sorts by time. `descending`
// reverses the column's order; rows equal in the column go newest first either way.
bool compare_card_rows(const CardRowContext& ctx, const SortState& sort, std::size_t a, std::size_t b);
bool compare_log_rows(const LogList& log, const std::vector<LogAnswer>& answers, const SortState& sort,
                      std::size_t a, std::size_t b);

// What a row is ordered by, taken out of the card or log entry once per rebuild: sorting these
// small records instead of comparing the large entries over and over keeps a sort of 200,000
// rows from waiting on memory. The comparisons above are made of the same pieces.
enum class OrderBy : std::uint8_t { Time, Text, Number, Rank };
struct RowOrderKey {
  std::size_t position = 0;
  DateTime when;            // the contact time: the column of Time, and every tie
  std::string_view text;    // Text columns (refers to the entry, or to the translation table)
  double number = 0;        // Number columns (bands)
  std::int64_t rank = 0;    // Rank columns (verdicts, dates, presence)
};
OrderBy card_order_by(CardPage page, std::uint64_t column) noexcept;
OrderBy log_order_by(std::uint64_t column) noexcept;
RowOrderKey card_order_key(const CardRowContext& ctx, std::uint64_t column, std::size_t position);
RowOrderKey log_order_key(const LogList& log, const std::vector<LogAnswer>& answers, std::uint64_t column,
                          std::size_t position);
bool order_before(const RowOrderKey& a, const RowOrderKey& b, OrderBy by, bool descending) noexcept;

// The stable sort of `keys` by `order_before`. Rows often come already in order, or in the
// opposite order (a log kept in time order shown newest first): one pass finds out, and then
// the result is had without sorting.
void stable_sort_rows(std::vector<RowOrderKey>& keys, OrderBy by, bool descending);

// The visible rows of the log table (log positions, ascending, as the filter walked them) in
// the order of `sort`: by the column (the answer for column 5), reversed when descending, the
// newer contact first on a tie, then log order; the same order as `compare_log_rows`, had by
// walking the log's order of that column, which starts from `by_time` (the log index's time
// order) when it is given.
std::vector<std::size_t> sort_log_rows(std::vector<std::size_t> rows, LogOrderKeys& keys, const LogList& log,
                                       const std::vector<LogAnswer>& answers, const SortState& sort,
                                       std::span<const LogTime> by_time = {});

// Inserts the match key of each listed card (log entry) into `keys`.
void add_card_keys_to_set(KeySet& keys, std::span<const std::size_t> positions, const CardList& cards);
void add_log_keys_to_set(KeySet& keys, std::span<const std::size_t> positions, const LogList& log);


}  // namespace quiravel
