/*
 * Checks when the next download may start, given the user's rules, the pacer's stored times and
 * the hour of the day. Each case is laid out around one fixed moment, so results do not depend on
 * the real clock. The verdict table shows the gap, hold, time window and batch limit and which of
 * them wins when several apply. The remaining tests cover the edges of the batch window and the
 * two functions that change a pacer: recording a download and settling times that lie in the
 * future.
 */
#include <gtest/gtest.h>

#include "pace/pace.hpp"

#include <cmath>
#include <ostream>

namespace quiravel {

// Stays outside the unnamed namespace: GoogleTest finds it by argument-dependent lookup in the
// namespace of PaceVerdict.
void PrintTo(const PaceVerdict& v, std::ostream* os) {
  *os << "{kind " << static_cast<int>(v.kind) << ", " << v.seconds << " s}";
}

namespace {

const Instant now = make_instant(2026, 5, 10, 12, 0, 0);

// `now` minus a number of seconds (a fraction allowed; negative for the future).
Instant ago(double seconds) {
  const std::int64_t total = now.secs * 1'000'000'000 - std::llround(seconds * 1e9);
  // Rounds down for negative totals too, so the nanoseconds left over are never negative: a total
  // of -1 ns becomes -1 s and 999999999 ns.
  const std::int64_t secs = total >= 0 ? total / 1'000'000'000 : -((-total + 999'999'999) / 1'000'000'000);
  return {secs, static_cast<std::uint32_t>(total - secs * 1'000'000'000)};
}
Instant ahead(double seconds) { return ago(-seconds); }

PaceVerdict wait(std::uint64_t s) { return {PaceVerdictKind::WaitGap, s}; }
PaceVerdict hold(std::uint64_t s) { return {PaceVerdictKind::Hold, s}; }
PaceVerdict full(std::uint64_t s) { return {PaceVerdictKind::BatchFull, s}; }
const PaceVerdict go{PaceVerdictKind::Go, 0};
const PaceVerdict outside{PaceVerdictKind::OutsideWindow, 0};

// Fills the log oldest first, with the newest entry `newest_ago` seconds back. `n` must be at
// least 1, because the last entry is read afterwards.
Pacer with_log(std::size_t n, double newest_ago, double step) {
  Pacer p;
  for (std::size_t i = 0; i < n; ++i) p.log.push_back(ago(newest_ago + step * static_cast<double>(n - 1 - i)));
  p.last = p.log.back();
  return p;
}

TEST(Pace, VerdictTable) {
  Rules window;
  window.use_window = true;  // 22..7 across midnight
  struct Row {
    const char* name;
    Rules rules;
    Pacer pacer;
    unsigned hour;
    PaceVerdict expect;
  };
  Pacer last5;
  last5.last = ago(5);
  Pacer slow;
  slow.last = ago(5);
  slow.slow_until = ahead(100);
  Pacer slow_over;
  slow_over.last = ago(5);
  slow_over.slow_until = ago(1);
  Pacer hold2h;
  hold2h.hold_until = ahead(7200);
  Pacer hold90;
  hold90.hold_until = ahead(90.2);
  Pacer hold_past;
  hold_past.hold_until = ago(1);
  hold_past.last = ago(100);
  // A last download 5000 s ahead, as after the clock was set back, costs one plain gap of 12 s and
  // not 5012 s.
  Pacer future_last;
  future_last.last = ahead(5000);
  const Rules gap5{5, 200, 3, false, 22, 7};
  const Rules gap45{45, 200, 3, false, 22, 7};
  const Rules batch200{12, 200, 3, false, 22, 7};
  Rules batch200_window = batch200;
  batch200_window.use_window = true;
  Rules same_hours = window;
  same_hours.from = same_hours.to = 9;
  Rules day_window{12, 20, 3, true, 8, 18};

  // In the batch rows the wait lasts until the oldest of the 200 leaves the three-hour window. In
  // the first it is 10770 s old, which leaves 30 s; in the second 60 + 199 * 10 = 2050 s old,
  // which leaves 8750 s. The second also runs at hour 12, outside 22 to 7, and still reports the
  // full batch.
  const Row rows[] = {
      {"fresh", Rules{}, Pacer{}, 12, go},
      {"gap_12_last_5s", Rules{}, last5, 12, wait(7)},
      {"gap_below_11_counts_11", gap5, last5, 12, wait(6)},
      {"slow_pace_raises_gap_to_30", Rules{}, slow, 12, wait(25)},
      {"slow_pace_keeps_larger_gap", gap45, slow, 12, wait(40)},
      {"slow_pace_over", Rules{}, slow_over, 12, wait(7)},
      {"hold_capped_at_an_hour", Rules{}, hold2h, 12, hold(3600)},
      {"hold_rounds_up", Rules{}, hold90, 12, hold(91)},
      {"hold_passed", Rules{}, hold_past, 12, go},
      {"future_last_waits_one_gap", Rules{}, future_last, 12, wait(12)},
      {"outside_window_before_hold", window, hold2h, 12, outside},
      {"inside_window_after_midnight", window, Pacer{}, 3, go},
      {"inside_window_at_from", window, Pacer{}, 22, go},
      {"outside_window_at_to", window, Pacer{}, 7, outside},
      {"day_window", day_window, Pacer{}, 18, outside},
      {"same_hours_no_window", same_hours, Pacer{}, 12, go},
      {"batch_full_oldest_2h59m30s_ago", batch200, with_log(200, 60, (3 * 3600 - 30 - 60) / 199.0), 12, full(30)},
      {"batch_full_beats_window", batch200_window, with_log(200, 60, 10), 12, full(3 * 3600 - 60 - 199 * 10)},
      {"batch_not_full_at_199", batch200, with_log(199, 60, 10), 12, go},
  };
  for (const Row& r : rows) EXPECT_EQ(pace_verdict(r.rules, r.pacer, now, r.hour), r.expect) << r.name;
}

TEST(Pace, BatchWindowEdges) {
  Rules r;
  r.batch = 20;
  r.every_hours = 0;  // one hour
  Pacer p;
  for (int i = 0; i < 19; ++i) p.log.push_back(ago(10));
  p.log.push_back(ago(3600));  // exactly W old: outside
  EXPECT_EQ(downloads_in_window(p.log, r, now), 19u);
  p.log.push_back(now);  // equal to now: inside
  EXPECT_EQ(downloads_in_window(p.log, r, now), 20u);
  EXPECT_EQ(pace_verdict(r, p, now, 12).kind, PaceVerdictKind::BatchFull);
  EXPECT_EQ(pace_verdict(r, p, now, 12).seconds, 3590u);  // the 20th newest is 10 s old

  r.every_hours = 30;  // capped at 24 hours
  EXPECT_EQ(batch_window_seconds(r), 86400);
  // The single entry leaves the 24-hour window in half a second, and the wait is rounded up to 1.
  r.batch = 0;  // one request fills it
  Pacer one;
  one.log.push_back(ago(86399.5));
  EXPECT_EQ(pace_verdict(r, one, now, 12), full(1));
  // The start of the range is excluded and its end included: of 21 entries the one exactly 3600 s
  // old drops out.
  EXPECT_EQ(pace_log_window(p.log, ago(3600), now).size(), 20u);
}

TEST(Pace, RecordDownloadKeepsOnlyTheLastDay) {
  Pacer p;
  // Dropped are the entry exactly one day old and the one in the future; the new download is added
  // at the end.
  p.log = {ago(86400), ago(86399.9), ahead(1), ago(5)};
  record_download(p, now);
  EXPECT_EQ(p.last, now);
  EXPECT_EQ(p.log, (std::vector<Instant>{ago(86399.9), ago(5), now}));
}

TEST(Pace, SettleClockUnsticksStoredFutureTimes) {
  Pacer p;
  p.last = ahead(3 * 86400);
  p.hold_until = ahead(5 * 86400);
  EXPECT_TRUE(settle_pacer_clock(p, now));
  EXPECT_EQ(p.last, now);
  // A hold is cut to at most an hour from now. The return value tells whether anything changed, so
  // a second call gives false.
  EXPECT_EQ(p.hold_until, ahead(3600));
  EXPECT_FALSE(settle_pacer_clock(p, now));
  // An hour later the hold is over and one gap later a request may start.
  const Instant later = add_seconds(now, 3600);
  EXPECT_EQ(pace_verdict(Rules{}, p, later, 12), go);
}

}  // namespace
}  // namespace quiravel
