#include "pace/pace.hpp"

#include <algorithm>

namespace quiravel {

namespace {

constexpr std::int64_t max_hold_secs = 3600;
constexpr std::int64_t day_secs = 86400;

// `to - from` in whole nanoseconds, saturated far beyond any span used here.
std::int64_t nanos_between(Instant to, Instant from) noexcept {
  const std::int64_t secs = seconds_between(to, from);
  constexpr std::int64_t limit = 9'000'000'000;  // about 285 years, still fits in nanoseconds
  if (secs > limit) return limit * 1'000'000'000;
  if (secs < -limit) return -limit * 1'000'000'000;
  const std::int64_t whole = to.secs - from.secs;  // no overflow within the limit above
  return whole * 1'000'000'000 + (static_cast<std::int64_t>(to.nanos) - static_cast<std::int64_t>(from.nanos));
}

// A remaining time in whole seconds, rounded up from whole milliseconds (7.2 s gives 8,
// 7.0 s gives 7).
std::uint64_t round_up_seconds(std::int64_t nanos) noexcept {
  if (nanos <= 0) return 0;
  const std::int64_t millis = nanos / 1'000'000;
  return static_cast<std::uint64_t>((millis + 999) / 1000);
}

}  // namespace

bool inside_hour_window(const Rules& rules, unsigned hour) noexcept {
  if (!rules.use_window || rules.from == rules.to) return true;
  if (rules.from < rules.to) return rules.from <= hour && hour < rules.to;
  return hour >= rules.from || hour < rules.to;
}

unsigned hours_inside_window(const Rules& rules) noexcept {
  unsigned n = 0;
  for (unsigned h = 0; h < 24; ++h) n += inside_hour_window(rules, h) ? 1u : 0u;
  return n;
}

std::int64_t effective_gap_secs(const Rules& rules, const Pacer& pacer, Instant now) noexcept {
  std::int64_t gap = std::max<std::int64_t>(rules.gap_secs, 11);
  if (pacer.slow_until && *pacer.slow_until > now) gap = std::max<std::int64_t>(gap, 30);
  return gap;
}

std::int64_t batch_window_seconds(const Rules& rules) noexcept {
  return static_cast<std::int64_t>(clamp_rules(rules).every_hours) * 3600;
}

std::vector<const Instant*> pace_log_window(const std::vector<Instant>& log, Instant start, Instant end) {
  std::vector<const Instant*> out;
  for (const Instant& t : log) {
    if (start < t && t <= end) out.push_back(&t);
  }
  return out;
}

std::uint32_t downloads_in_window(const std::vector<Instant>& log, const Rules& rules, Instant now) {
  const Instant start = add_seconds(now, -batch_window_seconds(rules));
  std::uint32_t n = 0;
  for (const Instant& t : log) n += (start < t && t <= now) ? 1u : 0u;
  return n;
}

PaceVerdict pace_verdict(const Rules& rules, const Pacer& pacer, Instant now, unsigned local_hour) {
  // 1. The batch of the sliding window.
  const std::int64_t window = batch_window_seconds(rules);
  const std::uint32_t batch = rules.batch == 0 ? 1 : rules.batch;
  if (downloads_in_window(pacer.log, rules, now) >= batch) {
    // A place comes free when the batch-th newest request of the window leaves it.
    std::vector<const Instant*> recent = pace_log_window(pacer.log, add_seconds(now, -window), now);
    std::sort(recent.begin(), recent.end(), [](const Instant* a, const Instant* b) { return *a < *b; });
    const Instant free_at = add_seconds(*recent[recent.size() - batch], window);
    return {PaceVerdictKind::BatchFull, std::max<std::uint64_t>(1, round_up_seconds(nanos_between(free_at, now)))};
  }
  // 2. The daily hour window.
  if (!inside_hour_window(rules, local_hour)) return {PaceVerdictKind::OutsideWindow, 0};
  // 3. A hold, never more than an hour from now.
  if (pacer.hold_until) {
    const std::int64_t d = std::min(nanos_between(*pacer.hold_until, now), max_hold_secs * 1'000'000'000);
    if (d > 0) return {PaceVerdictKind::Hold, round_up_seconds(d)};
  }
  // 4. Nothing asked yet.
  if (!pacer.last) return {PaceVerdictKind::Go, 0};
  // 5. The gap since the last request; slower after an overload notice. A `last` in the
  // future waits one gap, not longer.
  const std::int64_t gap = effective_gap_secs(rules, pacer, now);
  const std::int64_t gap_nanos = gap * 1'000'000'000;
  const std::int64_t rem = std::min(gap_nanos - nanos_between(now, *pacer.last), gap_nanos);
  if (rem <= 0) return {PaceVerdictKind::Go, 0};
  return {PaceVerdictKind::WaitGap, round_up_seconds(rem)};
}

void pace_log_retain(Pacer& pacer, Instant now) {
  std::erase_if(pacer.log, [now](const Instant& t) { return t > now || seconds_between(now, t) >= day_secs; });
}

void record_download(Pacer& pacer, Instant now) {
  pacer.last = now;
  pace_log_retain(pacer, now);
  pacer.log.push_back(now);
}

bool settle_pacer_clock(Pacer& pacer, Instant now) {
  bool changed = false;
  if (pacer.last && *pacer.last > now) {
    pacer.last = now;
    changed = true;
  }
  const Instant hold_limit = add_seconds(now, max_hold_secs);
  if (pacer.hold_until && *pacer.hold_until > hold_limit) {
    pacer.hold_until = hold_limit;
    changed = true;
  }
  return changed;
}

}  // namespace quiravel
