#pragma once
// A deadline for a blocking GIO call: a helper thread cancels the call's GCancellable when the
// call is still running after the given time, so a D-Bus peer that never answers cannot hang
// the caller.

#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace quiravel {

// Cancels `cancellable` when it is still alive after `ms` milliseconds.
class GioDeadline {
 public:
  GioDeadline(GCancellable* cancellable, unsigned ms)
      : thread_([this, cancellable, ms] {
          std::unique_lock lock(mutex_);
          if (!done_cv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return done_; })) {
            g_cancellable_cancel(cancellable);
          }
        }) {}
  GioDeadline(const GioDeadline&) = delete;
  GioDeadline& operator=(const GioDeadline&) = delete;
  ~GioDeadline() {
    {
      const std::lock_guard lock(mutex_);
      done_ = true;
    }
    done_cv_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
  std::thread thread_;
};

}  // namespace quiravel
