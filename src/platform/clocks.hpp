#pragma once
// The clocks the program reads: the UTC clock, a monotonic clock, sleeping, and the local hour
// of an instant. Injected everywhere, so tests run in virtual time.

#include <chrono>
#include <mutex>

#include "model/time.hpp"

namespace quiravel {

// A point on the monotonic clock: only differences between two of them mean anything.
using MonoTime = std::chrono::steady_clock::time_point;

class Clocks {
 public:
  virtual ~Clocks() = default;
  virtual Instant utc_now() = 0;
  virtual MonoTime mono_now() = 0;
  virtual void sleep_for(std::chrono::nanoseconds d) = 0;
  // The hour of the day, 0 to 23, of `t` on the local clock.
  virtual unsigned local_hour(Instant t) = 0;
  // Minutes since midnight, 0 to 1439, of `t` on the local clock. This default holds for zones
  // a whole number of hours away from UTC; the computer's clock knows every zone.
  virtual unsigned local_minute_of_day(Instant t) { return local_hour(t) * 60 + split_seconds(t.secs).minute; }
};

// The computer's clocks.
class SystemClocks final : public Clocks {
 public:
  Instant utc_now() override;
  MonoTime mono_now() override;
  void sleep_for(std::chrono::nanoseconds d) override;
  unsigned local_hour(Instant t) override;
  unsigned local_minute_of_day(Instant t) override;
};

// Virtual time for tests: both clocks stand still until advanced; sleeping advances them.
// The local clock runs a fixed number of hours ahead of UTC. Safe to share between threads.
class FakeClocks final : public Clocks {
 public:
  explicit FakeClocks(Instant start = make_instant(2025, 3, 1, 12, 0, 0)) : utc_(start) {}

  Instant utc_now() override;
  MonoTime mono_now() override;
  void sleep_for(std::chrono::nanoseconds d) override;
  unsigned local_hour(Instant t) override;

  void advance(std::chrono::nanoseconds d);
  void set_utc(Instant t);
  void set_local_offset_hours(int hours);
  // Everything asked of `sleep_for` so far.
  std::chrono::nanoseconds slept() const;

 private:
  mutable std::mutex mutex_;
  Instant utc_;
  MonoTime mono_{std::chrono::hours(1)};
  int offset_hours_ = 0;
  std::chrono::nanoseconds slept_{0};
};

}  // namespace quiravel
