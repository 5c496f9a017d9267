#include "platform/keep_awake.hpp"

namespace quiravel {

void FakeKeepAwake::set_awake(bool awake) noexcept {
  const std::lock_guard lock(mutex_);
  awake_ = awake;
  try {
    calls_.push_back(awake);
  } catch (...) {
    // A test facility: a lost entry is not worth ending the program for.
  }
}

bool FakeKeepAwake::awake() const {
  const std::lock_guard lock(mutex_);
  return awake_;
}

std::vector<bool> FakeKeepAwake::calls() const {
  const std::lock_guard lock(mutex_);
  return calls_;
}

}  // namespace quiravel
