#include "platform/instance_lock.hpp"

#include <utility>

namespace quiravel {

// Moving and ending are alike on every system; taking and releasing live in linux/ and windows/.

InstanceLock::InstanceLock(InstanceLock&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), state_(std::exchange(other.state_, LockState::NotOpened)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
  if (this != &other) {
    release();
    handle_ = std::exchange(other.handle_, -1);
    state_ = std::exchange(other.state_, LockState::NotOpened);
  }
  return *this;
}

InstanceLock::~InstanceLock() { release(); }

}  // namespace quiravel
