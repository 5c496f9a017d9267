#pragma once
// The CoreState under its one lock. `SharedState::lock()` returns a `Locked`: while it lives
// the lock is held, and it is the only way to reach the state. Functions that need the lock
// take `Locked&`, so calling them without it does not compile.

#include <mutex>

#include "core/services.hpp"
#include "core/state.hpp"
#include "model/work_meter.hpp"

namespace quiravel {

class Locked;

class SharedState {
 public:
  SharedState(CoreState state, Services services) : state_(std::move(state)), services_(std::move(services)) {}
  SharedState(const SharedState&) = delete;
  SharedState& operator=(const SharedState&) = delete;

  // Blocks until the lock is free.
  [[nodiscard]] Locked lock();

  // Fixed at construction; usable without the lock.
  const Services& services() const noexcept { return services_; }

 private:
  friend class Locked;
  friend class SaveGate;
  std::mutex mutex_;
  // Held while state files are written, so two saves never interleave. Taken after `mutex_`
  // or alone, never the other way round.
  std::mutex save_mutex_;
  CoreState state_;
  Services services_;
};

// The held lock and the access to the state. Neither copied nor moved: it lives in one scope.
class Locked {
 public:
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
  ~Locked() { work_meter::note_lock(false); }

  CoreState& state() noexcept { return owner_->state_; }
  CoreState* operator->() noexcept { return &owner_->state_; }
  CoreState& operator*() noexcept { return owner_->state_; }
  const Services& services() const noexcept { return owner_->services_; }
  SharedState& shared() noexcept { return *owner_; }

 private:
  friend class SharedState;
  friend class SaveGate;
  explicit Locked(SharedState& owner) : owner_(&owner), lock_(owner.mutex_) { work_meter::note_lock(true); }

  SharedState* owner_;
  std::unique_lock<std::mutex> lock_;
};

inline Locked SharedState::lock() { return Locked(*this); }

}  // namespace quiravel
