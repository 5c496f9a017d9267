#pragma once
// Splits a loop over many independent items across a few short-lived threads. The rebuilds of
// the card comparisons walk tens of thousands of large records whose memory reads dominate;
// several cores keep more of those reads in flight. Small inputs stay on the calling thread.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace quiravel {

// Below this many cards (or four times as many log entries) a rebuild stays on one thread:
// starting threads would cost more than it saves.
inline constexpr std::size_t cards_per_thread = 8192;
inline constexpr std::size_t log_entries_per_thread = 4 * cards_per_thread;

// The most threads one loop is split over. The benchmarks lower it to 1 to show what a rebuild
// costs where no second core is free.
inline std::atomic<std::size_t> max_loop_threads{4};

// How many ranges `for_each_range` splits `count` items into: one per `min_per_thread` items,
// at most `max_loop_threads` times `scale` and at most one per core.
inline std::size_t range_count(std::size_t count, std::size_t min_per_thread, std::size_t scale = 1) noexcept {
  const std::size_t cores = std::max<std::size_t>(1, std::thread::hardware_concurrency());
  const std::size_t limit = std::max<std::size_t>(1, max_loop_threads.load(std::memory_order_relaxed) * scale);
  return std::min<std::size_t>({cores, limit, std::max<std::size_t>(1, count / std::max<std::size_t>(1, min_per_thread))});
}

// Calls `body(part, first, last)` for `range_count(count, min_per_thread, scale)` consecutive ranges that together cover
// [0, count) in order, each on its own thread (the calling thread takes part 0, and any part
// whose thread the system refuses), and returns when all are done. `body` must only write to
// what its own part owns. An exception thrown by a part (running out of memory) is thrown
// again here once every part has ended.
template <class Body>
void for_each_range(std::size_t count, std::size_t min_per_thread, Body&& body, std::size_t scale = 1) {
  const std::size_t parts = range_count(count, min_per_thread, scale);
  const std::size_t step = (count + parts - 1) / std::max<std::size_t>(1, parts);
  std::vector<std::exception_ptr> failures(parts);
  const auto range = [&](std::size_t part) {
    const std::size_t first = std::min(count, part * step);
    try {
      body(part, first, std::min(count, first + step));
    } catch (...) {
      failures[part] = std::current_exception();
    }
  };
  std::vector<std::thread> helpers;
  helpers.reserve(parts - 1);
  for (std::size_t part = 1; part < parts; ++part) {
    try {
      helpers.emplace_back(range, part);
    } catch (const std::system_error&) {
      // Out of threads: the work is the same on this one, and the helpers already started
      // must still be joined before the vector goes.
      range(part);
    }
  }
  range(0);
  for (std::thread& t : helpers) t.join();
  for (const std::exception_ptr& f : failures) {
    if (f) std::rethrow_exception(f);
  }
}

// Runs `first` on a helper thread (on this one if the system refuses a thread) while this
// thread runs `second`; returns when both are done. An exception of either is thrown again
// here once both have ended.
template <class First, class Second>
void run_side_by_side(First&& first, Second&& second) {
  std::exception_ptr failure;
  const auto guarded = [&failure](auto& f) {
    try {
      f();
    } catch (...) {
      failure = std::current_exception();
    }
  };
  std::exception_ptr second_failure;
  std::thread helper;
  try {
    helper = std::thread([&] { guarded(first); });
  } catch (const std::system_error&) {
    guarded(first);
  }
  try {
    second();
  } catch (...) {
    second_failure = std::current_exception();
  }
  if (helper.joinable()) helper.join();
  if (failure) std::rethrow_exception(failure);
  if (second_failure) std::rethrow_exception(second_failure);
}

// Frees what it is handed on a short-lived thread of its own: a log of hundreds of thousands
// of entries takes tens of milliseconds to free, which the window's thread should not wait
// for. One freeing thread at a time: the next hand-over waits for the one before (long done
// by then), and so does the destructor, so nothing handed over outlives its owner. When no
// thread can be started, the caller frees it.
class ReleaseThread {
 public:
  ReleaseThread() = default;
  ReleaseThread(const ReleaseThread&) = delete;
  ReleaseThread& operator=(const ReleaseThread&) = delete;
  ~ReleaseThread() { wait(); }

  template <class T>
  void release(T garbage) noexcept {
    wait();
    try {
      thread_ = std::thread([held = std::move(garbage)]() mutable { T dropped(std::move(held)); });
    } catch (...) {
      // The lambda, and with it the garbage, went on this thread.
    }
  }

  // Returns once whatever was handed over is freed.
  void wait() noexcept {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
};

}  // namespace quiravel
