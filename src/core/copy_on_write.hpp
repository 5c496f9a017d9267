#pragma once
// The active account's data as the shared state holds them, and the snapshots that a save
// serialises after releasing the shared lock.
//
// The cards, the log and the image queue are chunked lists (model/chunked_list.hpp): a
// snapshot shares their chunks, and a change made while it lives copies only the chunk it
// touches. The chunk that was replaced stays alive in the snapshot, so a reference that a
// frame took into it before its own change stays valid until the frame ends.
//
// That is also why a snapshot is let go of under the lock: a chunk that the live data still
// share with it is dropped there, so the last reference to a buffer the live data point at is
// never dropped while a frame may be reading it; the chunks that only the snapshot still held
// are handed back to be freed after the lock is released.

#include <memory>
#include <utility>

#include "model/records.hpp"

namespace quiravel {

class Locked;

// A read-only view of the account data as they were when it was taken.
class AccountSnapshot {
 public:
  AccountSnapshot() = default;
  AccountSnapshot(AccountSnapshot&& o) noexcept : data_(std::move(o.data_)), held_(std::exchange(o.held_, false)) {}
  AccountSnapshot& operator=(AccountSnapshot&& o) noexcept {
    if (this != &o) {
      keep_if_held();
      data_ = std::move(o.data_);
      held_ = std::exchange(o.held_, false);
    }
    return *this;
  }
  AccountSnapshot(const AccountSnapshot&) = delete;
  AccountSnapshot& operator=(const AccountSnapshot&) = delete;
  ~AccountSnapshot() { keep_if_held(); }

  explicit operator bool() const noexcept { return held_; }
  const AccountData& operator*() const noexcept { return data_; }
  const AccountData* operator->() const noexcept { return &data_; }

  // Lets go of the snapshot; the caller holds the shared state's lock. Returns the chunks that
  // only the snapshot still held, for the caller to free after releasing the lock. Should the
  // memory for that list be missing, they are freed here instead.
  [[nodiscard]] ChunkOrphans release(Locked& /*held*/) noexcept {
    ChunkOrphans orphans;
    if (!held_) return orphans;
    held_ = false;
    try {
      data_.cards.let_go(orphans);
      data_.log.let_go(orphans);
      data_.queue.let_go(orphans);
    } catch (...) {
      data_ = AccountData();
    }
    return orphans;
  }

 private:
  friend class LiveAccountData;
  explicit AccountSnapshot(const AccountData& live)
      : data_{CardList::share_chunks(live.cards), LogList::share_chunks(live.log), KeyQueue::share_chunks(live.queue),
              live.last_sync, live.last_outbox},
        held_(true) {}

  // Never needed by the savers, which let go under the lock. A snapshot dropped without it
  // cannot know whether a frame still reads a buffer it holds alone: keep the memory.
  void keep_if_held() noexcept {
    if (!held_) return;
    held_ = false;
    new AccountData(std::move(data_));  // NOLINT(cppcoreguidelines-owning-memory): kept on purpose
  }

  AccountData data_;
  bool held_ = false;
};

// The live account data: read through `->`, changed through `edit()`.
class LiveAccountData {
 public:
  LiveAccountData() = default;
  LiveAccountData(AccountData data) : data_(std::move(data)) {}  // NOLINT(google-explicit-constructor)

  const AccountData& get() const noexcept { return data_; }
  const AccountData& operator*() const noexcept { return data_; }
  const AccountData* operator->() const noexcept { return &data_; }

  // The data to change. A chunk that a snapshot still reads is copied on its first change.
  AccountData& edit() noexcept { return data_; }

  // A snapshot for a save; taken and let go of with the lock held.
  AccountSnapshot snapshot(Locked& /*held*/) const { return AccountSnapshot(data_); }

 private:
  AccountData data_;
};

}  // namespace quiravel
