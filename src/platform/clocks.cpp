/*
 * Reads time from the system or from a virtual pair of clocks moved by hand. In the virtual pair,
 * sleeping and advancing move UTC and monotonic time by the same amount under one lock, so no
 * reader sees half of a step. Setting UTC leaves the monotonic clock alone.
 */
#include "platform/clocks.hpp"

#include <thread>

namespace quiravel {

Instant SystemClocks::utc_now() { return instant_from(std::chrono::system_clock::now()); }

MonoTime SystemClocks::mono_now() { return std::chrono::steady_clock::now(); }

void SystemClocks::sleep_for(std::chrono::nanoseconds d) { std::this_thread::sleep_for(d); }

namespace {

Instant plus(Instant t, std::chrono::nanoseconds d) {
  const auto total = std::chrono::nanoseconds(t.nanos) + d;
  // floor keeps the rest from 0 to 999999999 even for a negative step: 0 ns minus 1 ns gives -1 s
  // and 999999999 ns.
  auto secs = std::chrono::floor<std::chrono::seconds>(total);
  const auto rest = total - secs;
  t = add_seconds(t, secs.count());
  t.nanos = static_cast<std::uint32_t>(rest.count());
  return t;
}

}  // namespace

Instant FakeClocks::utc_now() {
  const std::lock_guard lock(mutex_);
  return utc_;
}

MonoTime FakeClocks::mono_now() {
  const std::lock_guard lock(mutex_);
  return mono_;
}

void FakeClocks::sleep_for(std::chrono::nanoseconds d) {
  const std::lock_guard lock(mutex_);
  // Only sleeping counts here; advance() moves the clocks without adding to it.
  slept_ += d;
  utc_ = plus(utc_, d);
  mono_ += d;
}

unsigned FakeClocks::local_hour(Instant t) {
  int offset = 0;
  {
    const std::lock_guard lock(mutex_);
    offset = offset_hours_;
  }
  const auto shifted = add_seconds(t, std::int64_t{offset} * 3600);
  return split_seconds(shifted.secs).hour;
}

void FakeClocks::advance(std::chrono::nanoseconds d) {
  const std::lock_guard lock(mutex_);
  utc_ = plus(utc_, d);
  mono_ += d;
}

void FakeClocks::set_utc(Instant t) {
  const std::lock_guard lock(mutex_);
  utc_ = t;
}

void FakeClocks::set_local_offset_hours(int hours) {
  const std::lock_guard lock(mutex_);
  offset_hours_ = hours;
}

std::chrono::nanoseconds FakeClocks::slept() const {
  const std::lock_guard lock(mutex_);
  return slept_;
}

}  // namespace quiravel
