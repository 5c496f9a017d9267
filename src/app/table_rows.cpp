/*
 * Chooses and orders the rows of the card and log tables. The search text becomes upper-case
 * words, and a row stays when it passes the chip's filter and each word hits its contact. Rows are
 * then ordered in one of two ways: by sorting keys with `stable_sort_rows`, or, for the log, by
 * walking column orders already made in `sort_log_rows`. Rows are positions in the lists, so they
 * have a meaning only for the list they were made from.
 */
#include "app/table_rows.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <compare>
#include <iterator>
#include <limits>
#include <optional>
#include <utility>

#include "i18n/tr.hpp"
#include "model/parallel.hpp"
#include "model/prefetch.hpp"
#include "model/text.hpp"
#include "model/time.hpp"
#include "pages/cards/card_labels.hpp"

namespace quiravel {
namespace {

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ascii_upper(c);
  return out;
}

// "dd/mm/yyyy" of a contact time, in a buffer of its own: a search over a long log writes
// one per entry, so none of it may allocate.
struct DayMonthYear {
  char text[24];
  std::size_t size = 0;

  explicit DayMonthYear(DateTime t) noexcept {
    const Clock c = split_seconds(t.secs);
    put(static_cast<std::uint64_t>(c.date.day), 2);
    text[size++] = '/';
    put(static_cast<std::uint64_t>(c.date.month), 2);
    text[size++] = '/';
    if (c.date.year < 0) text[size++] = '-';
    put(static_cast<std::uint64_t>(c.date.year < 0 ? -c.date.year : c.date.year), 4);
  }
  std::string_view view() const noexcept { return {text, size}; }

 private:
  // Collects the digits from the lowest up, pads with zeros and writes them backwards: 7 with
  // width 2 gives '7', '0' and comes out as "07". The width is a minimum, so a longer number is
  // not cut. 20 digits hold the largest 64-bit value.
  void put(std::uint64_t v, std::size_t width) noexcept {
    char digits[20];
    std::size_t n = 0;
    do {
      digits[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0 && n < sizeof digits);
    while (n < width) digits[n++] = '0';
    while (n > 0) text[size++] = digits[--n];
  }
};

// `text` with its ASCII letters upper-cased equals `word` (`prefix`: begins with `word`).
bool upper_equals(std::string_view text, std::string_view word, bool prefix) noexcept {
  // The length test comes first so that `text[i]` below stays in range. `word` must already be
  // upper case.
  if (prefix ? text.size() < word.size() : text.size() != word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (ascii_upper(text[i]) != word[i]) return false;
  }
  return true;
}

// A word may stand anywhere in the call or the date, must begin the grid, and must equal the whole
// band or mode: "JN" hits the grid "jn45", but "40" does not hit the band "40m", while "40M" does.
// Band and grid are compared without regard to ASCII case; call and modes are compared as stored.
bool word_hits(const Qso& q, std::string_view word, std::optional<DayMonthYear>& date) {
  if (q.call.find(word) != std::string::npos || upper_equals(q.band, word, false) || effective_mode(q) == word ||
      q.mode == word || upper_equals(q.grid, word, true)) {
    return true;
  }
  // Tried last because the date has to be written out first; the caller keeps it for the remaining
  // words of the same record.
  if (!date) date.emplace(q.when);
  return date->view().find(word) != std::string_view::npos;
}

int swl_rank(SwlMatchKind kind) noexcept {
  switch (kind) {
    case SwlMatchKind::OnAir: return 1;
    case SwlMatchKind::OtherBandMode: return 2;
    case SwlMatchKind::NotOnAir:
    case SwlMatchKind::NotSwl: break;
  }
  return 3;
}

}  // namespace

// Splits at Unicode spaces, after making the text valid UTF-8 so that it can be read by code
// points. Empty or blank text gives no words, and `record_matches_search` then accepts every
// record.
std::vector<std::string> search_words(std::string_view text) {
  std::vector<std::string> words;
  const std::string valid = to_valid_utf8(text);
  const std::string_view s = valid;
  std::size_t pos = 0;
  std::size_t start = std::string_view::npos;
  while (pos < s.size()) {
    // `next_code_point` moves `pos` on, so the start of the code point is kept here: in "ik 40m"
    // the space is found at 2, which ends "IK", and the next word starts at 3.
    const std::size_t at = pos;
    const char32_t cp = next_code_point(s, pos);
    if (is_unicode_space(cp)) {
      if (start != std::string_view::npos) words.push_back(upper(s.substr(start, at - start)));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = at;
    }
  }
  if (start != std::string_view::npos) words.push_back(upper(s.substr(start)));
  return words;
}

bool record_matches_search(const Qso& qso, std::span<const std::string> words) {
  std::optional<DayMonthYear> date;  // written when a word first needs it
  for (const std::string& w : words) {
    if (!word_hits(qso, w, date)) return false;
  }
  return true;
}

// The group is tested before the search, so the words are compared only for cards in the chosen
// group.
bool card_row_visible(const CardRowContext& ctx, std::span<const std::string> words, std::size_t position) {
  if (position >= ctx.cards.size()) return false;
  return card_in_group(ctx.page, static_cast<std::size_t>(ctx.chip), ctx.cards, position, ctx.log_matches,
                       ctx.swl_matches) &&
         record_matches_search(ctx.cards[position].qso, words);
}

bool log_row_visible(std::size_t position, std::uint64_t chip, const std::vector<LogAnswer>& answers,
                     const LogList& log, std::span<const std::string> words) {
  if (position >= log.size()) return false;
  if (chip != 0) {
    // Chip 0 keeps all entries; 1 to 3 pick from `kept`, so chip 2 keeps the answered ones. With a
    // chip set, an entry without a known answer is hidden.
    if (chip > 3 || position >= answers.size()) return false;
    static constexpr LogAnswer kept[] = {LogAnswer::NoAnswer, LogAnswer::Answered, LogAnswer::NeverSent};
    if (answers[position] != kept[chip - 1]) return false;
  }
  return record_matches_search(log[position].qso, words);
}

std::vector<std::size_t> visible_log_rows(const LogList& log, std::uint64_t chip, const std::vector<LogAnswer>& answers,
                                          std::span<const std::string> words) {
  // Each part collects into its own vector, so the threads share no output. The count must come
  // from the same arguments as `for_each_range` below, as `part` indexes this vector.
  std::vector<std::vector<std::size_t>> parts(words.empty() ? 1 : range_count(log.size(), log_entries_per_thread));
  const auto walk = [&](std::size_t part, std::size_t first, std::size_t last) {
    std::vector<std::size_t>& out = parts[part];
    log.for_each_run(first, last, [&](const LogEntry* run, std::size_t count, std::size_t at) {
      for (std::size_t j = 0; j < count; ++j) {
        // Asks for an entry a few steps ahead while the current one is tested. The bound is the
        // run's end, because the pointer is valid only inside the run.
        if (!words.empty() && j + records_ahead < count) prefetch_between(&run[j + records_ahead].qso, &run[j + records_ahead].qso + 1);
        if (log_row_visible(at + j, chip, answers, log, words)) out.push_back(at + j);
      }
    });
  };
  if (words.empty()) {
    walk(0, 0, log.size());  // the answers alone decide: no entry is read
  } else {
    for_each_range(log.size(), log_entries_per_thread, walk);
  }
  std::vector<std::size_t> rows = std::move(parts[0]);
  // The parts cover ascending ranges, so joining them in order leaves the rows in log order.
  for (std::size_t p = 1; p < parts.size(); ++p) rows.insert(rows.end(), parts[p].begin(), parts[p].end());
  return rows;
}

// Must agree with `card_order_key`, which fills only the field named here. If they differ, the
// compared fields are all equal and the rows fall back to newest first.
OrderBy card_order_by(CardPage page, std::uint64_t column) noexcept {
  switch (column) {
    case 0:
    case 3: return OrderBy::Text;
    case 2: return OrderBy::Number;
    case 4:
    case 6: return OrderBy::Rank;
    case 5: return page == CardPage::Inbox ? OrderBy::Text : OrderBy::Rank;
    default: return OrderBy::Time;
  }
}

// Pairs with `log_order_key` in the same way; column 1 and unknown columns sort by time.
OrderBy log_order_by(std::uint64_t column) noexcept {
  switch (column) {
    case 0:
    case 3:
    case 4: return OrderBy::Text;
    case 2: return OrderBy::Number;
    case 5: return OrderBy::Rank;
    default: return OrderBy::Time;
  }
}

// `position` must lie within the list; it is not checked here.
RowOrderKey card_order_key(const CardRowContext& ctx, std::uint64_t column, std::size_t position) {
  const Card& c = ctx.cards[position];
  RowOrderKey k{position, c.qso.when, {}, 0, 0};
  switch (column) {
    case 0: k.text = c.qso.call; break;
    case 2: k.number = band_sort_key(c.qso.band); break;
    case 3: k.text = effective_mode(c.qso); break;
    case 4:
      // A card without a received date gets the lowest rank, so it comes first ascending and last
      // descending.
      k.rank = c.received ? std::chrono::sys_days(*c.received).time_since_epoch().count()
                          : std::numeric_limits<std::int64_t>::min();
      break;
    case 5:
      if (ctx.page == CardPage::SwlReports) {
        k.rank = swl_rank(swl_match_at(ctx.swl_matches, position).kind);
      } else if (ctx.page == CardPage::ToConfirm) {
        k.rank = static_cast<std::int64_t>(log_match_at(ctx.log_matches, position).kind);
      } else {
        k.text = tr(card_status_italian(c));
      }
      break;
    case 6: k.rank = c.image ? 1 : 0; break;
    default: break;
  }
  return k;
}

RowOrderKey log_order_key(const LogList& log, const std::vector<LogAnswer>& answers, std::uint64_t column,
                          std::size_t position) {
  const Qso& q = log[position].qso;
  RowOrderKey k{position, q.when, {}, 0, 0};
  switch (column) {
    case 0: k.text = q.call; break;
    case 2: k.number = band_sort_key(q.band); break;
    case 3: k.text = effective_mode(q); break;
    case 4: k.text = q.rst_sent; break;
    case 5:
      // An entry past the end of `answers` counts as never sent, as in `sort_log_rows`.
      k.rank = static_cast<std::int64_t>(position < answers.size() ? answers[position] : LogAnswer::NeverSent);
      break;
    default: break;
  }
  return k;
}

bool order_before(const RowOrderKey& a, const RowOrderKey& b, OrderBy by, bool descending) noexcept {
  std::strong_ordering o = std::strong_ordering::equal;
  switch (by) {
    case OrderBy::Time: o = a.when <=> b.when; break;
    case OrderBy::Text: o = a.text <=> b.text; break;
    // `std::strong_order` gives floating-point values a total order, which a sort needs; a plain
    // comparison could come out unordered.
    case OrderBy::Number: o = std::strong_order(a.number, b.number); break;
    case OrderBy::Rank: o = a.rank <=> b.rank; break;
  }
  // Swaps less and greater and leaves equal alone, so the tie rule below is not turned round.
  if (descending) o = 0 <=> o;
  if (o != 0) return o < 0;
  return a.when > b.when;  // the newer contact first, whatever the direction
}

namespace {

// A stable sort of tens of thousands of keys on a few threads: each part is sorted on its own,
// then the parts are merged in their order, which keeps equal keys in their first order. A sort
// by a text reads the texts from the entries, all over memory; several cores keep more of
// those reads in flight.
template <class Before>
void stable_sort_in_parts(std::vector<RowOrderKey>& keys, const Before& before) {
  // Where each part ends, written by the thread that sorts it and read by the merges afterwards.
  std::vector<std::size_t> ends(range_count(keys.size(), cards_per_thread), 0);
  for_each_range(keys.size(), cards_per_thread, [&](std::size_t part, std::size_t first, std::size_t last) {
    std::stable_sort(keys.begin() + static_cast<std::ptrdiff_t>(first), keys.begin() + static_cast<std::ptrdiff_t>(last),
                     before);
    ends[part] = last;
  });
  // The front stays sorted and grows by one part at a time: with ends 4, 8 and 10, the first merge
  // joins 0-4 with 4-8, the second 0-8 with 8-10.
  for (std::size_t part = 1; part < ends.size(); ++part) {
    std::inplace_merge(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(ends[part - 1]),
                       keys.begin() + static_cast<std::ptrdiff_t>(ends[part]), before);
  }
}

}  // namespace

void stable_sort_rows(std::vector<RowOrderKey>& keys, OrderBy by, bool descending) {
  const auto before = [&](const RowOrderKey& a, const RowOrderKey& b) { return order_before(a, b, by, descending); };
  // One pass finds out whether the rows are already in order or exactly against it, and stops as
  // soon as neither can hold. Fewer than two rows count as in order.
  bool in_order = true;
  bool against_order = true;  // every row comes after the next one or equals it
  for (std::size_t i = 1; i < keys.size() && (in_order || against_order); ++i) {
    if (before(keys[i], keys[i - 1])) in_order = false;
    if (before(keys[i - 1], keys[i])) against_order = false;
  }
  if (in_order) return;
  if (!against_order) {
    stable_sort_in_parts(keys, before);
    return;
  }
  // Turned round, the rows are in order; equal rows must keep their first order, so each run
  // of equal rows is turned back.
  std::reverse(keys.begin(), keys.end());
  // For times 3, 2a, 2b, 1 sorted ascending, the reversal gives 1, 2b, 2a, 3, and turning the run
  // of 2s back gives 1, 2a, 2b, 3.
  for (auto run = keys.begin(); run != keys.end();) {
    auto end = std::next(run);
    while (end != keys.end() && !before(*run, *end)) ++end;
    std::reverse(run, end);
    run = end;
  }
}

// Builds both keys anew for each comparison; `stable_sort_rows` works on keys made once. Equal
// rows give false in both directions.
bool compare_card_rows(const CardRowContext& ctx, const SortState& sort, std::size_t a, std::size_t b) {
  return order_before(card_order_key(ctx, sort.column, a), card_order_key(ctx, sort.column, b),
                      card_order_by(ctx.page, sort.column), sort.descending);
}

bool compare_log_rows(const LogList& log, const std::vector<LogAnswer>& answers, const SortState& sort,
                      std::size_t a, std::size_t b) {
  return order_before(log_order_key(log, answers, sort.column, a), log_order_key(log, answers, sort.column, b),
                      log_order_by(sort.column), sort.descending);
}

// Compares no rows: it marks the wanted entries and picks them out of an order of the whole log,
// so the order of `rows` on entry has no effect and a repeated row comes out once. Each row must
// be a valid log position, as it indexes `shown` unchecked.
std::vector<std::size_t> sort_log_rows(std::vector<std::size_t> rows, LogOrderKeys& keys, const LogList& log,
                                       const std::vector<LogAnswer>& answers, const SortState& sort,
                                       std::span<const LogTime> by_time) {
  if (rows.size() < 2) return rows;
  std::vector<std::uint8_t> shown(log.size(), 0);
  for (const std::size_t i : rows) shown[i] = 1;
  rows.clear();
  // Unknown columns are taken as the time column, as in `log_order_by`.
  const std::size_t column = sort.column <= 5 ? static_cast<std::size_t>(sort.column) : 1;
  // A walk over the column's order, its runs of equal values backwards when descending: each
  // run is already newest first, then in log order.
  const auto walk = [&](const LogOrderKeys::Order& o, bool descending, auto&& take) {
    // `runs` holds the start of each run and a final end, so {0, 2, 5} means two runs, at 0-1 and
    // 2-4; descending visits 2, 3, 4, 0, 1. The test for empty keeps the unsigned subtraction from
    // wrapping round.
    const std::size_t runs = o.runs.empty() ? 0 : o.runs.size() - 1;
    for (std::size_t k = 0; k < runs; ++k) {
      const std::size_t run = descending ? runs - 1 - k : k;
      for (std::uint32_t at = o.runs[run]; at < o.runs[run + 1]; ++at) {
        if (shown[o.entries[at]] != 0) take(o.entries[at]);
      }
    }
  };
  // The answers can change while the log stays the same, so column 5 is not taken from `keys` but
  // grouped below.
  if (column != 5) {
    walk(keys.order(log, column, by_time), sort.descending, [&](std::uint32_t e) { rows.push_back(e); });
    return rows;
  }
  // The answers: three groups, each newest first (the time order walked backwards), then in log
  // order; the groups in the direction asked.
  std::array<std::vector<std::size_t>, 3> by_answer;
  walk(keys.order(log, 1, by_time), true, [&](std::uint32_t e) {
    const LogAnswer a = e < answers.size() ? answers[e] : LogAnswer::NeverSent;
    // The answer's value is the index, so the groups stand in the same order as the ranks in
    // `log_order_key`.
    by_answer[static_cast<std::size_t>(a)].push_back(e);
  });
  for (std::size_t k = 0; k < by_answer.size(); ++k) {
    const std::vector<std::size_t>& group = by_answer[sort.descending ? by_answer.size() - 1 - k : k];
    rows.insert(rows.end(), group.begin(), group.end());
  }
  return rows;
}

// Adds to what `keys` already holds; positions past the end of the list are skipped.
void add_card_keys_to_set(KeySet& keys, std::span<const std::size_t> positions, const CardList& cards) {
  for (const std::size_t i : positions) {
    if (i < cards.size()) keys.insert(qso_match_key(cards[i].qso));
  }
}

void add_log_keys_to_set(KeySet& keys, std::span<const std::size_t> positions, const LogList& log) {
  for (const std::size_t i : positions) {
    if (i < log.size()) keys.insert(qso_match_key(log[i].qso));
  }
}

}  // namespace quiravel
