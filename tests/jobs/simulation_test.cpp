// The worker's cycle in virtual time against a scripted service: the pace promises that the
// real service relies on.

#include "jobs_fixture.hpp"

#include "model/keys.hpp"

namespace quiravel::testing {
namespace {

using namespace std::chrono_literals;

// Each test calls start_with once and then run_for, and reads the pace back from the requests the
// scripted client recorded.
class PacingSimulation : public JobsTest {
 protected:
  // `cards` cards queued for their images, under these pace rules.
  void start_with(std::size_t cards, Rules rules) {
    // The state is filled completely before start takes it by move; the worker memory comes last
    // because it is built from the shared state.
    CoreState s = base_state();
    s.settings.rules = rules;
    auto& d = s.account_data.edit();
    for (std::size_t i = 0; i < cards; ++i) {
      // Card i gets the call K0, K1 and so on, and a time i minutes after midnight: card 90 stands
      // at 01:30.
      d.cards.push_back(card(qso("K" + std::to_string(i), make_date_time(2024, 1, 1, 0, 0))));
      d.cards.back().qso.when = add_seconds(d.cards.back().qso.when, static_cast<std::int64_t>(i) * 60);
      d.queue.push_back(qso_match_key(d.cards.back().qso));
    }
    start(std::move(s));
    memory = start_worker_memory(*shared);
  }

  void run_for(std::chrono::seconds span) {
    // The deadline is looked at only between cycles, so the last cycle may end past it.
    const Instant until = add_seconds(now(), span.count());
    while (now() < until) ASSERT_TRUE(worker_cycle(env, *shared, *client, memory));
  }

  // Seconds from the first image request to each request.
  std::vector<double> request_times() const {
    std::vector<double> out;
    const auto calls = client->calls_of("image");
    for (const auto& c : calls) {
      // The nanosecond part may be negative: 2 whole seconds with fractions of 0.9 then 0.1 give 2
      // - 0.8 = 1.2 s. With no calls the loop body never runs, so front() is not touched.
      const double since = static_cast<double>(seconds_between(c.at, calls.front().at)) +
                           (static_cast<double>(c.at.nanos) - static_cast<double>(calls.front().at.nanos)) / 1e9;
      out.push_back(since);
    }
    return out;
  }

  WorkerMemory memory{};
};

Rules rules(std::uint32_t gap, std::uint32_t batch, std::uint32_t every) {
  Rules r;
  r.gap_secs = gap;
  r.batch = batch;
  r.every_hours = every;
  return r;
}

TEST_F(PacingSimulation, BatchOfTwentyAnHour) {
  // Three hours at 20 an hour need about 60 cards, so 300 keep the queue from being the limit.
  start_with(300, rules(12, 20, 1));
  run_for(3h);
  const auto t = request_times();
  ASSERT_GE(t.size(), 40u);
  EXPECT_EQ(std::count_if(t.begin(), t.end(), [](double s) { return s < 3600; }), 20);
  for (std::size_t i = 1; i < t.size(); ++i) {
    EXPECT_GE(t[i] - t[i - 1], 12.0) << i;
    // No window of one hour ever holds more than 20 requests.
    EXPECT_LE(std::count_if(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                            [&](double s) { return s > t[i] - 3600; }),
              20)
        << i;
  }
}

TEST_F(PacingSimulation, OverloadNoticeHoldsThenSlows) {
  start_with(300, rules(12, 300, 24));
  client->images.push_back(ScriptedClient::jpeg(true));
  run_for(1h);
  const auto t = request_times();
  ASSERT_GE(t.size(), 60u);
  EXPECT_GE(t[1], 120.0);
  EXPECT_LT(t[1], 121.0);
  bool fast_again = false;
  // The gap after the first request is the two-minute hold, checked above, so this starts at 2. A
  // gap is judged by the moment it began, and after 1800 s a single one under 13 s is enough.
  for (std::size_t i = 2; i < t.size(); ++i) {
    if (t[i - 1] < 1800) {
      EXPECT_GE(t[i] - t[i - 1], 30.0) << i;
    } else {
      fast_again = fast_again || t[i] - t[i - 1] < 13.0;
    }
  }
  EXPECT_TRUE(fast_again);
}

TEST_F(PacingSimulation, FailuresBackOff) {
  start_with(5, rules(12, 300, 24));
  for (int i = 0; i < 4; ++i) client->images.push_back(unexpected(ClientError{ClientErrorKind::Unreachable, {}}));
  // The fifth request is due at 840 + 1800 = 2640 s, so stopping at 2600 s finds the count still
  // at 4.
  run_for(2600s);  // four failures: at 0, 60, 240 and 840 s
  EXPECT_EQ(lock()->pacer.errors, 4u);
  run_for(1h);
  const auto t = request_times();
  // Six requests from five cards show that a failed card is asked for again.
  ASSERT_GE(t.size(), 6u);
  const double holds[] = {60, 180, 600, 1800};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_GE(t[i + 1] - t[i], holds[i]) << i;
    EXPECT_LT(t[i + 1] - t[i], holds[i] + 1) << i;
  }
  EXPECT_LT(t[5] - t[4], 13.0);  // a good answer ends the back-off
  EXPECT_EQ(lock()->pacer.errors, 0u);
}

TEST_F(PacingSimulation, NothingOutsideTheHourWindow) {
  Rules r = rules(60, 300, 24);
  r.use_window = true;
  r.from = 22;
  r.to = 0;  // 22:00 to midnight
  clocks->set_utc(make_instant(2025, 3, 1, 21, 0, 0));
  clocks->set_local_offset_hours(0);
  // The run goes from 21:00 to 02:00, past both ends of the window. One request a minute for two
  // hours makes 120, fewer than the 150 cards and the batch of 300, so only the window can stop
  // them.
  start_with(150, r);
  run_for(5h);
  const auto calls = client->calls_of("image");
  ASSERT_EQ(calls.size(), 120u);
  EXPECT_EQ(calls.front().at, make_instant(2025, 3, 1, 22, 0, 0));
  for (const auto& c : calls) {
    const unsigned hour = clocks->local_hour(c.at);
    EXPECT_TRUE(hour == 22 || hour == 23) << hour;
  }
}

TEST_F(PacingSimulation, ClockSetBackByDaysDoesNotStall) {
  start_with(20, rules(12, 300, 24));
  run_for(60s);
  const std::size_t before = client->calls_of("image").size();
  ASSERT_GE(before, 4u);
  const Instant set_back = add_seconds(now(), -3 * 86400);
  clocks->set_utc(set_back);
  // Thirteen seconds leave room for one 12 s gap. run_for takes its deadline from the clock
  // already set back, and calls[before] is the first request after the change.
  run_for(13s);
  const auto calls = client->calls_of("image");
  ASSERT_GT(calls.size(), before);
  EXPECT_LE(seconds_between(calls[before].at, set_back), 12);
}

}  // namespace
}  // namespace quiravel::testing
