#pragma once
// Keeping the computer from going to sleep while a long download runs. Only system sleep is
// held back; the display may still turn off.

#include <memory>
#include <mutex>
#include <vector>

namespace quiravel {

class KeepAwake {
 public:
  virtual ~KeepAwake() = default;
  // true asks the system not to sleep, false withdraws the request; asking again for what is
  // already in force does nothing. Never throws, and where the system offers no way (no
  // session manager, no system bus) it silently does nothing.
  virtual void set_awake(bool awake) noexcept = 0;
};

// On Linux: a sleep inhibitor of logind, taken over the system bus and held as a file
// descriptor until it is withdrawn. A bus or logind that does not answer is given up after
// `timeout_ms`, so the caller never waits longer than about that.
std::shared_ptr<KeepAwake> make_system_keep_awake(unsigned timeout_ms = 1500);

// For tests: remembers every request. Safe to read from another thread.
class FakeKeepAwake final : public KeepAwake {
 public:
  void set_awake(bool awake) noexcept override;
  bool awake() const;
  std::vector<bool> calls() const;

 private:
  mutable std::mutex mutex_;
  bool awake_ = false;
  std::vector<bool> calls_;
};

}  // namespace quiravel
