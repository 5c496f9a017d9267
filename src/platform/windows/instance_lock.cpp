#include <windows.h>

#include "platform/instance_lock.hpp"
#include "platform/windows/long_path.hpp"

namespace quiravel {

InstanceLock InstanceLock::take(const std::filesystem::path& file) {
  InstanceLock lock;
  // Shared for reading, writing and deleting, so a second copy can open the file and find the
  // lock, and a backup or clean-up tool is not refused the folder; the handle is not inherited
  // by programs we start. Emptied only once the lock is ours: another copy's file is left as
  // it is.
  const HANDLE h = CreateFileW(win::long_form(file).c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return lock;
  lock.handle_ = reinterpret_cast<std::intptr_t>(h);
  // Locks belong to the handle: a second open inside this process conflicts too.
  OVERLAPPED whole{};
  if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole)) {
    lock.state_ = LockState::Held;
    (void)SetEndOfFile(h);  // at offset 0: "creating or emptying"
  } else if (const DWORD e = GetLastError(); e == ERROR_LOCK_VIOLATION || e == ERROR_SHARING_VIOLATION) {
    lock.release();  // the other copy's lock is all that counts: our handle is not needed
    lock.state_ = LockState::HeldByAnother;
  } else {
    lock.state_ = LockState::NotLocked;
  }
  return lock;
}

void InstanceLock::release() noexcept {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));  // closing ends the lock
  handle_ = -1;
  state_ = LockState::NotOpened;
}

}  // namespace quiravel
