#pragma once
// A value shared copy-on-write. Readers see it through a const view; a writer asks for
// `edit()`, which first copies it while a snapshot is still being read. The account data use
// it, so a save can serialise a snapshot after releasing the shared lock while the window and
// the worker go on changing the live value.
//
// `get`, `edit` and `snapshot` are called with the lock of the state that holds the value; a
// snapshot is read and released on any thread, without that lock.

#include <atomic>
#include <memory>
#include <utility>

namespace quiravel {

template <class T>
class CopyOnWrite {
  struct Box {
    template <class... A>
    explicit Box(A&&... a) : value(std::forward<A>(a)...) {}
    T value;
    std::atomic<unsigned> readers{0};  // snapshots alive
  };

 public:
  // A read-only view that keeps the value as it was taken.
  class Snapshot {
   public:
    Snapshot() = default;
    Snapshot(Snapshot&& o) noexcept : box_(std::move(o.box_)) {}
    Snapshot& operator=(Snapshot&& o) noexcept {
      if (this != &o) {
        release();
        box_ = std::move(o.box_);
      }
      return *this;
    }
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;
    ~Snapshot() { release(); }

    explicit operator bool() const noexcept { return box_ != nullptr; }
    const T& operator*() const noexcept { return box_->value; }
    const T* operator->() const noexcept { return &box_->value; }
    // Lets go of the value; a later `edit()` then changes it in place again.
    void release() noexcept {
      if (box_) {
        // Release order: everything this reader did happens before the writer's next change.
        box_->readers.fetch_sub(1, std::memory_order_release);
        box_.reset();
      }
    }

   private:
    friend class CopyOnWrite;
    explicit Snapshot(std::shared_ptr<Box> box) noexcept : box_(std::move(box)) {}
    std::shared_ptr<Box> box_;
  };

  CopyOnWrite() : box_(std::make_shared<Box>()) {}
  CopyOnWrite(T value) : box_(std::make_shared<Box>(std::move(value))) {}  // NOLINT(google-explicit-constructor)
  CopyOnWrite(const CopyOnWrite& o) : box_(std::make_shared<Box>(o.get())) {}
  CopyOnWrite& operator=(const CopyOnWrite& o) {
    if (this != &o) box_ = std::make_shared<Box>(o.get());
    return *this;
  }
  CopyOnWrite(CopyOnWrite&&) noexcept = default;
  CopyOnWrite& operator=(CopyOnWrite&&) noexcept = default;

  const T& get() const noexcept { return box_->value; }
  const T& operator*() const noexcept { return box_->value; }
  const T* operator->() const noexcept { return &box_->value; }

  // The value to change: a private copy when a snapshot is still reading it.
  T& edit() {
    if (box_->readers.load(std::memory_order_acquire) != 0) box_ = std::make_shared<Box>(std::as_const(box_->value));
    return box_->value;
  }

  Snapshot snapshot() const {
    box_->readers.fetch_add(1, std::memory_order_relaxed);
    return Snapshot(box_);
  }

 private:
  std::shared_ptr<Box> box_;
};

}  // namespace quiravel
