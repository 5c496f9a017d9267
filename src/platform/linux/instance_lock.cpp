#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/instance_lock.hpp"

namespace quiravel {

InstanceLock InstanceLock::take(const std::filesystem::path& file) {
  InstanceLock lock;
  lock.fd_ = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (lock.fd_ < 0) return lock;
  // flock, not fcntl locks: these belong to the open file, so a second open inside this
  // process conflicts too, and closing some other descriptor of the file never drops them.
  int r = 0;
  while ((r = ::flock(lock.fd_, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (r == 0) {
    lock.state_ = LockState::Held;
  } else if (errno == EWOULDBLOCK) {
    lock.state_ = LockState::HeldByAnother;
    lock.release();
    lock.state_ = LockState::HeldByAnother;
  } else {
    lock.state_ = LockState::NotLocked;
  }
  return lock;
}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), state_(std::exchange(other.state_, LockState::NotOpened)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = std::exchange(other.fd_, -1);
    state_ = std::exchange(other.state_, LockState::NotOpened);
  }
  return *this;
}

InstanceLock::~InstanceLock() { release(); }

void InstanceLock::release() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  state_ = LockState::NotOpened;
}

}  // namespace quiravel
