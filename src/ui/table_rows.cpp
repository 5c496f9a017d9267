/*
 * Decides which cards and log entries a table shows and in what order. The search text is cut into
 * upper-case words, a row is tested against the page's chip and those words, and the rows are
 * ordered by keys built for the chosen column. Nothing is remembered between calls: a row is a
 * position in the card or log list, so it holds good just while that list is unchanged. For a
 * given column, the function that names the kind of order and the one that fills the key must
 * agree, because order_before reads one field of the key plus the contact time.
 */
#include "ui/table_rows.hpp"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <chrono>
#include <compare>
#include <limits>

#include "i18n/tr.hpp"
#include "model/text.hpp"
#include "model/time.hpp"
#include "ui/card_labels.hpp"

namespace quiravel {
namespace {

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ascii_upper(c);
  return out;
}

// "dd/mm/yyyy" of a contact time.
std::string day_month_year(DateTime t) {
  const Clock c = split_seconds(t.secs);
  std::string out;
  append_decimal(out, c.date.day, 2);
  out += '/';
  append_decimal(out, c.date.month, 2);
  out += '/';
  // The sign goes on apart because the year is written as an unsigned number: year -44 gives
  // "-0044".
  if (c.date.year < 0) out += '-';
  append_decimal(out, static_cast<std::uint64_t>(c.date.year < 0 ? -c.date.year : c.date.year), 4);
  return out;
}

// A word may sit anywhere in the call or the date, must begin the grid, and must equal the whole
// band or mode: "20M" finds the band "20m", "0M" does not. Band and grid come in upper case
// already; call and mode are compared as stored.
bool word_hits(const Qso& q, std::string_view word, std::string_view band, std::string_view grid,
               std::string_view date) {
  return q.call.find(word) != std::string::npos || band == word || effective_mode(q) == word || q.mode == word ||
         grid.starts_with(word) || date.find(word) != std::string_view::npos;
}

// Lower ranks come first in an ascending sort; the two kinds without a match on air share the last
// place.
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

// Splits at Unicode spaces, so runs of spaces and spaces at either end give no empty words: " ik2
// 20m" gives "IK2" and "20M". The text is made valid UTF-8 first because the loop walks it by code
// points.
std::vector<std::string> search_words(std::string_view text) {
  std::vector<std::string> words;
  const std::string valid = to_valid_utf8(text);
  const std::string_view s = valid;
  std::size_t pos = 0;
  std::size_t start = std::string_view::npos;
  while (pos < s.size()) {
    const std::size_t at = pos;
    const char32_t cp = next_code_point(s, pos);
    if (is_unicode_space(cp)) {
      // The word ends at `at`, where the space begins; `pos` is already past the space, which may
      // take several bytes.
      if (start != std::string_view::npos) words.push_back(upper(s.substr(start, at - start)));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = at;
    }
  }
  // The last word has no space after it to close it.
  if (start != std::string_view::npos) words.push_back(upper(s.substr(start)));
  return words;
}

// Every word must hit, though each may hit a different field, so "20M 05/2024" keeps the 20m
// contacts of that month. The words must come from search_words, as they are compared in upper
// case.
bool record_matches_search(const Qso& qso, std::span<const std::string> words) {
  if (words.empty()) return true;
  const std::string band = upper(qso.band);
  const std::string grid = upper(qso.grid);
  const std::string date = day_month_year(qso.when);
  for (const std::string& w : words) {
    if (!word_hits(qso, w, band, grid, date)) return false;
  }
  return true;
}

bool card_row_visible(const CardRowContext& ctx, std::span<const std::string> words, std::size_t position) {
  if (position >= ctx.cards.size()) return false;
  return card_in_group(ctx.page, static_cast<std::size_t>(ctx.chip), ctx.cards, position, ctx.log_matches,
                       ctx.swl_matches) &&
         record_matches_search(ctx.cards[position].qso, words);
}

// Chip 0 keeps every answer state; chips 1 to 3 pick from `kept` by chip - 1, so 2 keeps the
// answered entries. Under a chip, an entry with no answer on record, or a chip above 3, hides the
// row.
bool log_row_visible(std::size_t position, std::uint64_t chip, const std::vector<LogAnswer>& answers,
                     const LogList& log, std::span<const std::string> words) {
  if (position >= log.size()) return false;
  if (chip != 0) {
    if (chip > 3 || position >= answers.size()) return false;
    static constexpr LogAnswer kept[] = {LogAnswer::NoAnswer, LogAnswer::Answered, LogAnswer::NeverSent};
    if (answers[position] != kept[chip - 1]) return false;
  }
  return record_matches_search(log[position].qso, words);
}

// Must name the field that card_order_key fills for the same page and column; otherwise the rows
// would be compared by a field left at its default. Unlisted columns fall back to the contact
// time.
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

// `position` must be inside the card list; it is not checked here. The contact time is set for
// every column because order_before also uses it to settle ties.
RowOrderKey card_order_key(const CardRowContext& ctx, std::uint64_t column, std::size_t position) {
  const Card& c = ctx.cards[position];
  RowOrderKey k{position, c.qso.when, {}, 0, 0};
  switch (column) {
    case 0: k.text = c.qso.call; break;
    case 2: k.number = band_sort_key(c.qso.band); break;
    case 3: k.text = effective_mode(c.qso); break;
    case 4:
      // The date becomes a count of days since 1970-01-01. A card without one gets the lowest
      // rank, so it comes first ascending and last descending.
      k.rank = c.received ? std::chrono::sys_days(*c.received).time_since_epoch().count()
                          : std::numeric_limits<std::int64_t>::min();
      break;
    case 5:
      if (ctx.page == CardPage::SwlReports) {
        k.rank = swl_rank(swl_match_at(ctx.swl_matches, position).kind);
      } else if (ctx.page == CardPage::ToConfirm) {
        // The order is that of the enum's values, so reordering LogMatch's kinds would reorder
        // this column.
        k.rank = static_cast<std::int64_t>(log_match_at(ctx.log_matches, position).kind);
      } else {
        // The translated label is compared, not the status itself, so this order depends on the
        // current language.
        k.text = tr(card_status_italian(c));
      }
      break;
    case 6: k.rank = c.image ? 1 : 0; break;
    default: break;
  }
  return k;
}

// The log's counterpart of card_order_key, paired with log_order_by in the same way. An entry past
// the end of `answers` is ranked as never sent.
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
    case OrderBy::Number: o = std::strong_order(a.number, b.number); break;
    case OrderBy::Rank: o = a.rank <=> b.rank; break;
  }
  // Comparing 0 with the result swaps less and greater and leaves equal as it is, so ties still
  // reach the time rule below.
  if (descending) o = 0 <=> o;
  if (o != 0) return o < 0;
  return a.when > b.when;  // the newer contact first, whatever the direction
}

// Gives the result of a stable sort, but settles rows already in order, or in exactly the opposite
// order, with a linear pass. That helps when the same column is sorted again or its direction is
// turned.
void stable_sort_rows(std::vector<RowOrderKey>& keys, OrderBy by, bool descending) {
  const auto before = [&](const RowOrderKey& a, const RowOrderKey& b) { return order_before(a, b, by, descending); };
  bool in_order = true;
  bool against_order = true;  // every row comes after the next one or equals it
  // Stops as soon as both guesses have failed. Lists of zero or one row, and lists of equal rows,
  // leave in_order true.
  for (std::size_t i = 1; i < keys.size() && (in_order || against_order); ++i) {
    if (before(keys[i], keys[i - 1])) in_order = false;
    if (before(keys[i - 1], keys[i])) against_order = false;
  }
  if (in_order) return;
  if (!against_order) {
    std::stable_sort(keys.begin(), keys.end(), before);
    return;
  }
  // Turned round, the rows are in order; equal rows must keep their first order, so each run
  // of equal rows is turned back.
  std::reverse(keys.begin(), keys.end());
  // For example 3, 2a, 2b, 1 sorted ascending is reversed to 1, 2b, 2a, 3; turning the run of twos
  // back gives 1, 2a, 2b, 3.
  for (auto run = keys.begin(); run != keys.end();) {
    auto end = std::next(run);
    while (end != keys.end() && !before(*run, *end)) ++end;
    std::reverse(run, end);
    run = end;
  }
}

// Builds both keys anew at each comparison. Two rows with equal keys and times compare false both
// ways, which lets a stable sort keep their list order.
bool compare_card_rows(const CardRowContext& ctx, const SortState& sort, std::size_t a, std::size_t b) {
  return order_before(card_order_key(ctx, sort.column, a), card_order_key(ctx, sort.column, b),
                      card_order_by(ctx.page, sort.column), sort.descending);
}

bool compare_log_rows(const LogList& log, const std::vector<LogAnswer>& answers, const SortState& sort,
                      std::size_t a, std::size_t b) {
  return order_before(log_order_key(log, answers, sort.column, a), log_order_key(log, answers, sort.column, b),
                      log_order_by(sort.column), sort.descending);
}

// Rows sharing a match key leave one entry in the set; positions past the end of the list are
// skipped.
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

// Turns a band name into minus its wavelength in metres, so ascending order runs from long waves
// to short: "160m" gives -160, "20m" gives -20 and "70cm" gives -0.7.
double band_sort_key(std::string_view band) noexcept {
  std::size_t letter = 0;
  const auto is_letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  while (letter < band.size() && !is_letter(band[letter])) ++letter;
  std::string_view number = band.substr(0, letter);
  const std::string_view unit = band.substr(letter);
  // from_chars takes a minus but no leading plus, so one plus is dropped. "+-" is left alone so
  // that it fails to parse.
  if (number.size() > 1 && number.front() == '+' && number[1] != '-') number.remove_prefix(1);
  double value = 0;
  const char* end = number.data() + number.size();
  const auto [ptr, ec] = std::from_chars(number.data(), end, value, std::chars_format::fixed);
  // The whole part before the first letter must be a number; otherwise the value is zero and the
  // band sorts after the real wavelengths.
  if (number.empty() || ec != std::errc() || ptr != end) value = 0;
  if (unit == "cm") value /= 100;
  if (unit == "mm") value /= 1000;
  return -value;
}

}  // namespace quiravel
