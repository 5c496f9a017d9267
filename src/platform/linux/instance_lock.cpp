#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/instance_lock.hpp"

namespace quiravel {

InstanceLock InstanceLock::take(const std::filesystem::path& file) {
  InstanceLock lock;
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return lock;
  lock.handle_ = fd;
  // flock, not fcntl locks: these belong to the open file, so a second open inside this
  // process conflicts too, and closing some other descriptor of the file never drops them.
  int r = 0;
  while ((r = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (r == 0) {
    lock.state_ = LockState::Held;
  } else if (errno == EWOULDBLOCK) {
    lock.release();  // the other copy's lock is all that counts: our file is not needed
    lock.state_ = LockState::HeldByAnother;
  } else {
    lock.state_ = LockState::NotLocked;
  }
  return lock;
}

void InstanceLock::release() noexcept {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
  handle_ = -1;
  state_ = LockState::NotOpened;
}

}  // namespace quiravel
