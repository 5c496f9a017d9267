#include "model/log_index.hpp"

#include <limits>
#include <utility>

#include "model/parallel.hpp"
#include "model/radix_sort.hpp"
#include "model/work_meter.hpp"

namespace quiravel {

namespace {

// Stable LSD radix sort by (seconds, nanoseconds), 11 bits a pass; a digit that is the same
// for every entry costs no pass, so a few years of contacts take three passes.
void radix_sort_by_time(std::vector<LogTime>& list) {
  constexpr unsigned bits = 11;
  constexpr std::size_t buckets = std::size_t{1} << bits;
  constexpr unsigned nanos_digits = 3;  // 33 bits
  constexpr unsigned secs_digits = 6;   // 66 bits
  radix_sort<bits, nanos_digits + secs_digits>(list, [](const LogTime& e, unsigned d) -> std::size_t {
    if (d < nanos_digits) return (e.nanos >> (d * bits)) & (buckets - 1);
    const std::uint64_t key = static_cast<std::uint64_t>(e.secs) ^ (std::uint64_t{1} << 63);
    return static_cast<std::size_t>(key >> ((d - nanos_digits) * bits)) & (buckets - 1);
  });
}

// Merges neighbouring runs that are already in time order, level by level. The left run of a
// pair holds the earlier positions and std::merge prefers it on equal times, so the order is
// stable.
void merge_runs(std::vector<LogTime>& list, std::vector<std::size_t> starts) {
  const auto by_when = [](const LogTime& a, const LogTime& b) { return a.when() < b.when(); };
  std::vector<LogTime> other(list.size());
  starts.push_back(list.size());
  while (starts.size() > 2) {
    std::vector<std::size_t> merged;
    std::size_t i = 0;
    for (; i + 2 < starts.size(); i += 2) {
      merged.push_back(starts[i]);
      std::merge(list.begin() + static_cast<std::ptrdiff_t>(starts[i]), list.begin() + static_cast<std::ptrdiff_t>(starts[i + 1]),
                 list.begin() + static_cast<std::ptrdiff_t>(starts[i + 1]), list.begin() + static_cast<std::ptrdiff_t>(starts[i + 2]),
                 other.begin() + static_cast<std::ptrdiff_t>(starts[i]), by_when);
    }
    if (i + 1 < starts.size()) {  // an odd run left over
      merged.push_back(starts[i]);
      std::copy(list.begin() + static_cast<std::ptrdiff_t>(starts[i]), list.end(), other.begin() + static_cast<std::ptrdiff_t>(starts[i]));
    }
    merged.push_back(list.size());
    list.swap(other);
    starts = std::move(merged);
  }
}

// More runs than this and a log counts as being in no order; its readers stop counting there.
constexpr std::size_t few_runs = 32;

// Puts a list taken in log order into time order, given where its ascending runs start. A log
// is mostly a few imports, each in time order: those runs are merged. A log in no order at all
// goes through the radix sort. Both keep equal times in log order.
void sort_by_time(std::vector<LogTime>& list, std::vector<std::size_t> run_starts) {
  if (run_starts.size() > few_runs) {
    radix_sort_by_time(list);
  } else if (run_starts.size() > 1) {
    merge_runs(list, std::move(run_starts));
  }
}

// Appends the log's next entry to a list kept in log order, noting where a new ascending run
// starts (counting no further than one run past `few_runs`).
void append_in_log_order(std::vector<LogTime>& list, std::vector<std::size_t>& run_starts, DateTime when, std::size_t p) {
  if (!list.empty() && when < list.back().when() && run_starts.size() <= few_runs) run_starts.push_back(p);
  list.push_back(LogTime{when, p});
}

// The entries are large and read one after the other while little work is done on each, so
// ask for the next ones early.
constexpr std::size_t read_ahead = 16;

}  // namespace

std::vector<LogTime> sorted_log_times(const LogList& log) {
  work_meter::walked(log.size());
  std::vector<LogTime> list;
  list.reserve(log.size());
  std::vector<std::size_t> run_starts = {0};
  log.for_each_run(0, log.size(), [&](const LogEntry* run, std::size_t count, std::size_t at) {
    for (std::size_t j = 0; j < count; ++j) {
      if (j + read_ahead < count) __builtin_prefetch(&run[j + read_ahead].qso.when);
      append_in_log_order(list, run_starts, run[j].qso.when, at + j);
    }
  });
  sort_by_time(list, std::move(run_starts));
  return list;
}

std::size_t window_start_index(std::span<const LogTime> sorted, DateTime t, std::int64_t window_secs) noexcept {
  const DateTime from = add_seconds(t, -window_secs);
  const auto it = std::partition_point(sorted.begin(), sorted.end(), [&](const LogTime& e) { return e.when() < from; });
  return static_cast<std::size_t>(it - sorted.begin());
}

void LogIndex::build(const LogList& log) {
  work_meter::walked(log.size());
  // About two entries a bucket, but no more than 4096 buckets: the counting sort below then
  // writes to few places at once and the directory stays in the nearest cache, while a
  // bucket is searched by time.
  unsigned bits = 4;
  while (bits < 12 && (std::size_t{1} << bits) < log.size() / 2) ++bits;
  shift_ = 32 - bits;

  // One pass over the log for the times and the calls, split across a few threads: each part
  // notes its own ascending runs and bucket sizes, which are joined afterwards.
  const std::size_t n = log.size();
  const std::size_t buckets = std::size_t{1} << bits;
  by_time_.resize(n);
  hashes_.resize(n);
  std::vector<std::uint32_t>& hashes = hashes_;
  const std::size_t parts = range_count(n, log_entries_per_thread);
  std::vector<std::vector<std::size_t>> part_runs(parts);
  std::vector<std::vector<std::uint32_t>> part_sizes(parts, std::vector<std::uint32_t>(buckets, 0));
  for_each_range(n, log_entries_per_thread, [&](std::size_t part, std::size_t first, std::size_t last) {
    std::vector<std::size_t>& runs = part_runs[part];
    std::uint32_t* sizes = part_sizes[part].data();
    // A step back in time starts a run, also at the first entry of a part: the entry before it
    // is read from the log, which no part writes.
    DateTime previous = first > 0 ? log[first - 1].qso.when : DateTime{std::numeric_limits<std::int64_t>::min(), 0};
    log.for_each_run(first, last, [&](const LogEntry* run, std::size_t count, std::size_t at) {
      for (std::size_t j = 0; j < count; ++j) {
        if (j + read_ahead < count) {
          __builtin_prefetch(&run[j + read_ahead].qso.call);
          __builtin_prefetch(&run[j + read_ahead].qso.when);
        }
        const Qso& q = run[j].qso;
        const std::size_t p = at + j;
        if (q.when < previous && runs.size() <= few_runs) runs.push_back(p);
        previous = q.when;
        by_time_[p] = LogTime{q.when, p};
        hashes[p] = call_hash(q.call);
        ++sizes[hashes[p] >> shift_];
      }
    });
  });
  // The parts cover the log in order, so their runs joined in part order are in log order.
  std::vector<std::size_t> run_starts = {0};
  directory_.assign(buckets + 1, 0);
  for (std::size_t part = 0; part < parts; ++part) {
    for (std::size_t b = 0; b < buckets; ++b) directory_[b + 1] += part_sizes[part][b];
    for (const std::size_t start : part_runs[part]) {
      if (run_starts.size() <= few_runs) run_starts.push_back(start);
    }
  }
  const bool in_time_order = run_starts.size() == 1;
  sort_by_time(by_time_, std::move(run_starts));
  for (std::size_t b = 1; b < directory_.size(); ++b) directory_[b] += directory_[b - 1];

  // A counting sort by bucket over the time-sorted log keeps each bucket in time order. The
  // time order is cut into stretches, each counted and then moved on a thread of its own; a
  // stretch's entries of one bucket go after those of the stretches before it. A log already
  // in time order is its own time order, cut as the pass above cut it: its parts were counted.
  entries_.resize(n);
  const std::size_t stretches = range_count(n, log_entries_per_thread);
  std::vector<std::uint32_t> fill(stretches * buckets, 0);  // by stretch, then bucket
  if (in_time_order && stretches == parts) {
    for (std::size_t part = 0; part < parts; ++part) {
      std::copy(part_sizes[part].begin(), part_sizes[part].end(), fill.begin() + static_cast<std::ptrdiff_t>(part * buckets));
    }
  } else {
    for_each_range(n, log_entries_per_thread, [&](std::size_t part, std::size_t first, std::size_t last) {
      std::uint32_t* sizes = fill.data() + part * buckets;
      for (std::size_t k = first; k < last; ++k) ++sizes[hashes[by_time_[k].position] >> shift_];
    });
  }
  for (std::size_t b = 0; b < buckets; ++b) {
    std::uint32_t at = directory_[b];
    for (std::size_t part = 0; part < stretches; ++part) at += std::exchange(fill[part * buckets + b], at);
  }
  for_each_range(n, log_entries_per_thread, [&](std::size_t part, std::size_t first, std::size_t last) {
    std::uint32_t* next = fill.data() + part * buckets;
    for (std::size_t k = first; k < last; ++k) {
      const LogTime& e = by_time_[k];
      const std::uint32_t h = hashes[e.position];
      entries_[next[h >> shift_]++] = CallEntry{e.secs, e.position, h};
    }
  });
}

}  // namespace quiravel
