#include "model/log_order.hpp"

#include <algorithm>
#include <charconv>
#include <compare>
#include <cstring>
#include <utility>

#include "model/keys.hpp"
#include "model/parallel.hpp"
#include "model/prefetch.hpp"
#include "model/radix_sort.hpp"
#include "model/work_meter.hpp"

namespace quiravel {
namespace {

void radix_sort_rows(std::vector<KeyedRow>& rows) { sort_keyed_rows(rows); }

// The first eight bytes of a text as a number that orders like the bytes (missing bytes as 0).
std::uint64_t text_prefix(std::string_view s) noexcept {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < 8; ++i) v = (v << 8) | (i < s.size() ? static_cast<unsigned char>(s[i]) : 0u);
  return v;
}

// A band's sort key as a number whose unsigned order is the total order of the doubles.
std::uint64_t band_word(std::string_view band) noexcept {
  const double key = band_sort_key(band);
  std::uint64_t bits = 0;
  std::memcpy(&bits, &key, sizeof bits);
  return (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
}

// One number (and a length class) for each log entry, worked out on a few threads: the entries
// are large and each gives a few bytes, so the loop waits on memory unless it asks ahead.
template <class Word>
void gather_words(const LogList& log, std::vector<KeyedRow>& items, std::vector<std::uint8_t>& length, Word word) {
  items.resize(log.size());
  length.resize(log.size());
  for_each_range(log.size(), log_entries_per_thread, [&](std::size_t, std::size_t first, std::size_t last) {
    log.for_each_run(first, last, [&](const LogEntry* run, std::size_t count, std::size_t at) {
      for (std::size_t j = 0; j < count; ++j) {
        if (j + records_ahead < count) prefetch_compared_fields(run[j + records_ahead].qso);
        const auto [w, len] = word(run[j].qso);
        items[at + j] = {w, at + j};
        length[at + j] = len;
      }
    });
  });
}

// Dense ranks from the entries' numbers and length classes: sorted by both, entries equal in
// both share a rank, except in runs of length class `whole_above` + 1, whose texts `text`
// are compared whole (two texts longer than eight bytes that start alike).
template <class Text>
std::vector<std::uint32_t> dense_ranks(const LogList& log, std::vector<KeyedRow> items,
                                       const std::vector<std::uint8_t>& length, Text text) {
  const std::size_t n = items.size();
  // By length class first, then stably by number: the order of (number, length class).
  std::vector<KeyedRow> by_length(n);
  for (std::size_t i = 0; i < n; ++i) by_length[i] = {length[items[i].position], i};
  radix_sort<8, 1>(by_length, [](const KeyedRow& r, unsigned) { return static_cast<std::size_t>(r.key); });
  std::vector<KeyedRow> ordered(n);
  for (std::size_t k = 0; k < n; ++k) ordered[k] = items[by_length[k].position];
  radix_sort_rows(ordered);
  std::vector<std::uint32_t> ranks(n);
  std::uint32_t rank = 0;
  for (std::size_t a = 0; a < n;) {
    const std::uint8_t len = length[ordered[a].position];
    std::size_t b = a + 1;
    while (b < n && ordered[b].key == ordered[a].key && length[ordered[b].position] == len) ++b;
    if (len > 8 && b - a > 1) {
      const auto whole = [&](std::size_t k) { return text(log[ordered[k].position].qso); };
      std::stable_sort(ordered.begin() + static_cast<std::ptrdiff_t>(a), ordered.begin() + static_cast<std::ptrdiff_t>(b),
                       [&](const KeyedRow& x, const KeyedRow& y) {
                         return text(log[x.position].qso) < text(log[y.position].qso);
                       });
      for (std::size_t k = a; k < b; ++k) {
        if (k > a && whole(k) != whole(k - 1)) ++rank;
        ranks[ordered[k].position] = rank;
      }
    } else {
      for (std::size_t k = a; k < b; ++k) ranks[ordered[k].position] = rank;
    }
    ++rank;
    a = b;
  }
  return ranks;
}

// Dense ranks of the texts `text(q)` of a log in byte order. The texts are sorted by their
// first eight bytes and their length (all lengths above eight counting as one), which decides
// every pair but two texts longer than eight bytes that start alike; only those are read again
// and compared whole.
template <class Text>
std::vector<std::uint32_t> text_ranks(const LogList& log, Text text) {
  std::vector<KeyedRow> items;
  std::vector<std::uint8_t> length;
  gather_words(log, items, length, [&](const Qso& q) {
    const std::string_view t = text(q);
    return std::pair{text_prefix(t), static_cast<std::uint8_t>(std::min<std::size_t>(t.size(), 9))};
  });
  return dense_ranks(log, std::move(items), length, text);
}

std::vector<std::uint32_t> band_ranks(const LogList& log) {
  std::vector<KeyedRow> items;
  std::vector<std::uint8_t> length;
  gather_words(log, items, length, [](const Qso& q) { return std::pair{band_word(q.band), std::uint8_t{0}}; });
  return dense_ranks(log, std::move(items), length, [](const Qso& q) { return std::string_view(q.band); });
}

std::vector<std::uint32_t> time_ranks(const LogList& log, std::span<const LogTime> by_time) {
  std::vector<LogTime> own;
  if (by_time.size() != log.size()) {
    own = sorted_log_times(log);
    by_time = own;
  }
  std::vector<std::uint32_t> ranks(log.size());
  std::uint32_t rank = 0;
  for (std::size_t k = 0; k < by_time.size(); ++k) {
    if (k > 0 && by_time[k].when() != by_time[k - 1].when()) ++rank;
    ranks[by_time[k].position] = rank;
  }
  return ranks;
}

std::vector<std::uint32_t> column_ranks(const LogList& log, std::size_t column, std::span<const LogTime> by_time) {
  switch (column) {
    case 0: return text_ranks(log, [](const Qso& q) { return std::string_view(q.call); });
    case 2: return band_ranks(log);
    case 3: return text_ranks(log, [](const Qso& q) { return effective_mode(q); });
    case 4: return text_ranks(log, [](const Qso& q) { return std::string_view(q.rst_sent); });
    default: return time_ranks(log, by_time);
  }
}

}  // namespace

void sort_keyed_rows(std::vector<KeyedRow>& rows) {
  // 16 bits a pass.
  radix_sort<16, 4>(rows, [](const KeyedRow& r, unsigned d) { return static_cast<std::size_t>(r.key >> (d * 16)) & 0xFFFF; });
}

void LogOrderKeys::make(const LogList& log, std::size_t column, std::span<const LogTime> by_time) {
  work_meter::walked(log.size());
  if (time_ranks_.size() != log.size()) time_ranks_ = time_ranks(log, by_time);
  const std::vector<std::uint32_t> ranks = column == 1 ? time_ranks_ : column_ranks(log, column, by_time);
  const std::uint32_t newest = time_ranks_.empty() ? 0 : *std::max_element(time_ranks_.begin(), time_ranks_.end());
  // By rank, then newest first; the sort is stable, so equal entries stay in log order.
  std::vector<KeyedRow> keyed(log.size());
  for (std::size_t i = 0; i < keyed.size(); ++i) keyed[i] = {std::uint64_t{ranks[i]} << 32 | (newest - time_ranks_[i]), i};
  sort_keyed_rows(keyed);
  Order& o = orders_[column];
  o.entries.resize(keyed.size());
  o.runs.clear();
  for (std::size_t k = 0; k < keyed.size(); ++k) {
    o.entries[k] = static_cast<std::uint32_t>(keyed[k].position);
    if (k == 0 || (keyed[k].key >> 32) != (keyed[k - 1].key >> 32)) o.runs.push_back(static_cast<std::uint32_t>(k));
  }
  o.runs.push_back(static_cast<std::uint32_t>(keyed.size()));
  made_[column] = true;
}

const LogOrderKeys::Order& LogOrderKeys::order(const LogList& log, std::size_t column) {
  if (entries_ != log.size()) {
    made_.fill(false);
    time_ranks_.clear();
    entries_ = log.size();
  }
  if (!made_[column]) make(log, column, {});
  return orders_[column];
}

void LogOrderKeys::make_all(const LogList& log, std::span<const LogTime> by_time) {
  made_.fill(false);
  time_ranks_.clear();
  entries_ = log.size();
  for (std::size_t c = 0; c < columns; ++c) make(log, c, by_time);
}

LogTables make_log_tables(const LogList& log) {
  LogTables tables;
  tables.index = LogIndex(log);
  tables.order.make_all(log, tables.index.by_time());
  return tables;
}

double band_sort_key(std::string_view band) noexcept {
  std::size_t letter = 0;
  const auto is_letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  while (letter < band.size() && !is_letter(band[letter])) ++letter;
  std::string_view number = band.substr(0, letter);
  const std::string_view unit = band.substr(letter);
  if (number.size() > 1 && number.front() == '+' && number[1] != '-') number.remove_prefix(1);
  double value = 0;
  const char* end = number.data() + number.size();
  const auto [ptr, ec] = std::from_chars(number.data(), end, value, std::chars_format::fixed);
  if (number.empty() || ec != std::errc() || ptr != end) value = 0;
  if (unit == "cm") value /= 100;
  if (unit == "mm") value /= 1000;
  return -value;
}

}  // namespace quiravel
