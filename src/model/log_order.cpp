#include "model/log_order.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <compare>
#include <cstring>
#include <optional>
#include <utility>

#include "model/keys.hpp"
#include "model/parallel.hpp"
#include "model/prefetch.hpp"
#include "model/radix_sort.hpp"
#include "model/work_meter.hpp"

namespace quiravel {
namespace {

// An entry and the 64-bit number it is sorted by.
struct KeyedRow {
  std::uint64_t key;
  std::size_t position;
};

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
  // The order of (number, length class): one stable sort whose least digit is the length class.
  std::vector<KeyedRow>& ordered = items;
  radix_sort<16, 5>(ordered, [&](const KeyedRow& r, unsigned d) {
    return d == 0 ? std::size_t{length[r.position]} : static_cast<std::size_t>(r.key >> ((d - 1) * 16)) & 0xFFFF;
  });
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

// A column holds few distinct values when no part of the log meets more than this many.
constexpr std::size_t few_values = 64;

// Dense ranks of the values `text(q)` of a column that holds few distinct values, in the order
// `less` (values that neither is less than share a rank): each part of the log numbers the
// values it meets in a small list of its own, so no entry is sorted. None when a part meets
// more than `few_values`.
template <class Text, class Less>
std::optional<std::vector<std::uint32_t>> few_value_ranks(const LogList& log, Text text, Less less) {
  const std::size_t n = log.size();
  struct Part {
    std::size_t first = 0, last = 0;
    std::vector<std::string_view> values;  // refer to the log's entries
  };
  std::vector<Part> parts(range_count(n, log_entries_per_thread));
  std::vector<std::uint8_t> local(n);  // each entry's number in its part's list
  std::atomic<bool> many{false};
  for_each_range(n, log_entries_per_thread, [&](std::size_t p, std::size_t first, std::size_t last) {
    Part& part = parts[p];
    part.first = first;
    part.last = last;
    std::size_t previous = 0;  // neighbouring entries often share their value
    log.for_each_run(first, last, [&](const LogEntry* run, std::size_t count, std::size_t at) {
      for (std::size_t j = 0; j < count && !many.load(std::memory_order_relaxed); ++j) {
        if (j + records_ahead < count) prefetch_compared_fields(run[j + records_ahead].qso);
        const std::string_view t = text(run[j].qso);
        if (previous >= part.values.size() || part.values[previous] != t) {
          const auto found = std::find(part.values.begin(), part.values.end(), t);
          if (found != part.values.end()) {
            previous = static_cast<std::size_t>(found - part.values.begin());
          } else if (part.values.size() < few_values) {
            previous = part.values.size();
            part.values.push_back(t);
          } else {
            many.store(true, std::memory_order_relaxed);
            return;
          }
        }
        local[at + j] = static_cast<std::uint8_t>(previous);
      }
    });
  });
  if (many.load()) return std::nullopt;
  std::vector<std::string_view> all;
  for (const Part& part : parts) all.insert(all.end(), part.values.begin(), part.values.end());
  std::sort(all.begin(), all.end(), less);
  std::vector<std::uint32_t> rank_at(all.size());
  for (std::size_t k = 1; k < all.size(); ++k) rank_at[k] = rank_at[k - 1] + (less(all[k - 1], all[k]) ? 1 : 0);
  std::vector<std::uint32_t> ranks(n);
  for (const Part& part : parts) {
    std::array<std::uint32_t, few_values> rank_of{};
    for (std::size_t v = 0; v < part.values.size(); ++v) {
      rank_of[v] = rank_at[static_cast<std::size_t>(std::lower_bound(all.begin(), all.end(), part.values[v], less) - all.begin())];
    }
    for (std::size_t i = part.first; i < part.last; ++i) ranks[i] = rank_of[local[i]];
  }
  return ranks;
}

// Dense ranks of the entries by the value of `column` (not the time), in the column's order.
std::vector<std::uint32_t> column_ranks(const LogList& log, std::size_t column) {
  const auto call = [](const Qso& q) { return std::string_view(q.call); };
  const auto mode = [](const Qso& q) { return effective_mode(q); };
  const auto report = [](const Qso& q) { return std::string_view(q.rst_sent); };
  const auto by_text = [](std::string_view a, std::string_view b) { return a < b; };
  switch (column) {
    case 0: return text_ranks(log, call);
    case 2: {
      const auto band = [](const Qso& q) { return std::string_view(q.band); };
      const auto by_key = [](std::string_view a, std::string_view b) { return band_word(a) < band_word(b); };
      if (auto few = few_value_ranks(log, band, by_key)) return std::move(*few);
      return band_ranks(log);
    }
    case 3:
      if (auto few = few_value_ranks(log, mode, by_text)) return std::move(*few);
      return text_ranks(log, mode);
    default:
      if (auto few = few_value_ranks(log, report, by_text)) return std::move(*few);
      return text_ranks(log, report);
  }
}

// The entries newest first, entries of equal time in log order, from the log's time order.
std::vector<std::uint32_t> newest_first(std::span<const LogTime> by_time) {
  std::vector<std::uint32_t> out;
  out.reserve(by_time.size());
  std::size_t end = by_time.size();
  while (end > 0) {
    std::size_t start = end - 1;
    while (start > 0 && by_time[start - 1].when() == by_time[start].when()) --start;
    for (std::size_t k = start; k < end; ++k) out.push_back(by_time[k].position);
    end = start;
  }
  return out;
}

}  // namespace

void LogOrderKeys::make(const LogList& log, std::size_t column, std::span<const LogTime> by_time) {
  work_meter::walked(log.size());
  std::vector<LogTime> own;
  if (by_time.size() != log.size()) {
    own = sorted_log_times(log);
    by_time = own;
  }
  const std::size_t n = log.size();
  Order& o = orders_[column];
  o.entries.resize(n);
  o.runs.clear();
  if (column == 1) {
    for (std::size_t k = 0; k < n; ++k) {
      o.entries[k] = by_time[k].position;
      if (k == 0 || by_time[k].when() != by_time[k - 1].when()) o.runs.push_back(static_cast<std::uint32_t>(k));
    }
    o.runs.push_back(static_cast<std::uint32_t>(n));
  } else {
    if (newest_first_.size() != n) newest_first_ = newest_first(by_time);
    // A bucket per value, in the column's order, each filled newest first: the ranks are dense,
    // so every bucket holds an entry and the buckets' starts are the runs.
    const std::vector<std::uint32_t> ranks = column_ranks(log, column);
    const std::uint32_t values = n == 0 ? 0 : *std::max_element(ranks.begin(), ranks.end()) + 1;
    o.runs.assign(values + 1, 0);
    for (const std::uint32_t r : ranks) ++o.runs[r + 1];
    for (std::size_t r = 1; r < o.runs.size(); ++r) o.runs[r] += o.runs[r - 1];
    std::vector<std::uint32_t> fill(o.runs.begin(), o.runs.end() - 1);
    for (const std::uint32_t e : newest_first_) o.entries[fill[ranks[e]]++] = e;
  }
  made_[column] = true;
}

const LogOrderKeys::Order& LogOrderKeys::order(const LogList& log, std::size_t column, std::span<const LogTime> by_time) {
  if (entries_ != log.size()) {
    made_.fill(false);
    newest_first_.clear();
    entries_ = log.size();
  }
  if (!made_[column]) make(log, column, by_time);
  return orders_[column];
}

void LogOrderKeys::make_all(const LogList& log, std::span<const LogTime> by_time) {
  made_.fill(false);
  newest_first_.clear();
  entries_ = log.size();
  std::vector<LogTime> own;
  if (by_time.size() != log.size()) {
    own = sorted_log_times(log);
    by_time = own;
  }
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
