// The automatic download's estimate: images a day under the gap, the batch and the hour
// window, and the sentence that says how long the chosen cards take.
#include <gtest/gtest.h>

#include <cmath>

#include "pace/pace.hpp"
#include "pages/downloads/download_estimate.hpp"

namespace quiravel {
namespace {

Rules rules(std::uint32_t gap, std::uint32_t batch, std::uint32_t every, bool window = false, std::uint32_t from = 22,
            std::uint32_t to = 7) {
  Rules r;
  r.gap_secs = gap;
  r.batch = batch;
  r.every_hours = every;
  r.use_window = window;
  r.from = from;
  r.to = to;
  return r;
}

TEST(CardsPerDay, SmallerOfGapAndBatchTimesTheWindowShare) {
  const Instant now = make_instant(2025, 3, 1, 12, 0, 0);
  Pacer slow;
  slow.slow_until = add_seconds(now, 600);
  const struct {
    Rules rules;
    Pacer pacer;
    double per_day;
  } cases[] = {
      {rules(12, 200, 3), {}, 1600.0},                      // the batch: 200 x 24 / 3
      {rules(12, 200, 3, true), {}, 600.0},                 // 22 to 7 is 9 hours of 24
      {rules(12, 200, 3, true, 5, 5), {}, 1600.0},          // from = to: the whole day
      {rules(60, 300, 1), {}, 86400.0 / 61.5},              // the gap: about 1404.9
      {rules(5, 300, 1), {}, 86400.0 / 12.5},               // a gap below 11 counts as 11
      {rules(12, 300, 1), slow, 86400.0 / 31.5},            // the slower pace: at least 30
      {rules(45, 300, 1), slow, 86400.0 / 46.5},            // a longer gap stays
      {rules(12, 20, 24, true, 3, 4), {}, 20.0 / 24.0},     // less than one a day
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(cards_per_day(c.rules, effective_gap_secs(c.rules, c.pacer, now)), c.per_day, 1e-9)
        << c.rules.gap_secs << " " << c.rules.batch << " " << c.rules.every_hours;
  }
}

TEST(DownloadEstimate, SentenceForHoursDaysAndNothing) {
  const Rules r = rules(12, 200, 3);
  EXPECT_EQ(download_estimate(r, 12, 800),
            "Con 200 ogni 3 ore ne scarica fino a 1600 al giorno: per finire servono circa 12 h 00 min.");
  EXPECT_EQ(download_estimate(r, 12, 4000),
            "Con 200 ogni 3 ore ne scarica fino a 1600 al giorno: per finire servono circa 3 giorni.");
  EXPECT_EQ(download_estimate(rules(60, 300, 1), 60, 1),
            "Con 300 ogni ora ne scarica fino a 1405 al giorno: per finire servono circa 61 s.");
  EXPECT_EQ(download_estimate(r, 12, 0), std::nullopt);
  EXPECT_EQ(download_estimate(rules(12, 20, 24, true, 3, 4), 12, 10), std::nullopt);
}

Instant plus_half_seconds(Instant t, unsigned halves) {
  const std::uint64_t nanos = t.nanos + std::uint64_t{halves} * 500'000'000u;
  return {t.secs + static_cast<std::int64_t>(nanos / 1'000'000'000u), static_cast<std::uint32_t>(nanos % 1'000'000'000u)};
}

// The estimate agrees with the worker's own pacing: requests made whenever `pace_verdict`
// says go, each taking 1.5 s, counted over the second day of a virtual run (the
// first fills the batch window). The gap runs from the start of a request, so the pace lets a
// little more through than the estimate, which leaves 1.5 s for each request on top of it.
TEST(CardsPerDay, MatchesThePacingOfAVirtualRun) {
  const Instant start = make_instant(2025, 3, 3, 0, 0, 0);
  Pacer slow;
  slow.slow_until = add_seconds(start, 10 * 86400);
  const struct {
    Rules rules;
    Pacer pacer;
  } cases[] = {{rules(12, 200, 3), {}},
               {rules(60, 300, 1), {}},
               {rules(20, 300, 2, true, 22, 7), {}},
               {rules(11, 100, 6, true, 8, 20), {}},
               {rules(12, 300, 1), slow}};
  for (const auto& c : cases) {
    Pacer pacer = c.pacer;
    Instant now = start;
    std::uint64_t counted = 0;
    while (seconds_between(now, start) < 2 * 86400) {
      const PaceVerdict v = pace_verdict(c.rules, pacer, now, split_seconds(now.secs).hour);
      if (v.kind == PaceVerdictKind::Go) {
        record_download(pacer, now);
        if (seconds_between(now, start) >= 86400) ++counted;
        now = plus_half_seconds(now, 3);
      } else {
        now = add_seconds(now, v.kind == PaceVerdictKind::OutsideWindow ? 60 : static_cast<std::int64_t>(v.seconds));
      }
    }
    const std::int64_t gap = effective_gap_secs(c.rules, c.pacer, start);
    const double ratio = static_cast<double>(counted) / cards_per_day(c.rules, gap);
    SCOPED_TRACE(testing::Message() << c.rules.gap_secs << " " << c.rules.batch << " " << c.rules.every_hours);
    EXPECT_GE(ratio, 0.99);
    EXPECT_LE(ratio, (static_cast<double>(gap) + 1.5) / static_cast<double>(gap) + 0.01);
  }
}

}  // namespace
}  // namespace quiravel
