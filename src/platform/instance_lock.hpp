#pragma once
// The single-instance lock: one copy of the program per data folder. The lock lives on an
// open file ("aperto.lock" in the data folder) and ends when that file is closed, by the
// program or by the system when the process ends.

#include <cstdint>
#include <filesystem>

namespace quiravel {

enum class LockState : std::uint8_t {
  Held,           // we hold the lock
  HeldByAnother,  // another open of the file (another copy of the program) holds it
  NotOpened,      // the file could not be opened: run without a lock
  NotLocked,      // opened, but locking failed for another reason: run unlocked
};

class InstanceLock {
 public:
  // Opens (creating or emptying) `file` and tries to take an exclusive lock without waiting.
  // The descriptor is closed on exec, so a program we start never keeps the lock alive. When
  // another holds the lock, the file is closed again at once.
  static InstanceLock take(const std::filesystem::path& file);

  InstanceLock() = default;
  InstanceLock(InstanceLock&& other) noexcept;
  InstanceLock& operator=(InstanceLock&& other) noexcept;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  ~InstanceLock();

  LockState state() const noexcept { return state_; }
  bool held() const noexcept { return state_ == LockState::Held; }
  // Closes the file; the lock, if held, ends, and the state becomes NotOpened.
  void release() noexcept;

 private:
  std::intptr_t handle_ = -1;  // the open file: a descriptor here, a handle on Windows
  LockState state_ = LockState::NotOpened;
};

}  // namespace quiravel
