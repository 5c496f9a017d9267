#pragma once
// Virtual time driven by the worker: a sleep advances the fake clock at once, after a moment of
// real time that lets the test thread reach the lock.

#include <chrono>
#include <memory>
#include <thread>

#include "platform/clocks.hpp"

namespace quiravel::fake {

class SpinningClocks final : public Clocks {
 public:
  explicit SpinningClocks(std::shared_ptr<FakeClocks> fake) : fake_(std::move(fake)) {}
  Instant utc_now() override { return fake_->utc_now(); }
  MonoTime mono_now() override { return fake_->mono_now(); }
  void sleep_for(std::chrono::nanoseconds d) override {
    fake_->sleep_for(d);
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  unsigned local_hour(Instant t) override { return fake_->local_hour(t); }

 private:
  std::shared_ptr<FakeClocks> fake_;
};

}  // namespace quiravel::fake
