/*
 * Counts the log entries walked by threads that hold the lock, with a hold depth for each thread
 * and one atomic total for them all.
 */
#include "model/work_meter.hpp"

#ifdef QUIRAVEL_TEST_HOOKS

#include <atomic>

namespace quiravel::work_meter {
namespace {

thread_local unsigned held_here = 0;
std::atomic<std::size_t> under_lock{0};

}  // namespace

void note_lock(bool held) noexcept {
  if (held) {
    ++held_here;
  } else if (held_here > 0) {
    // The depth is unsigned, so a release with no matching take must not lower it below zero.
    --held_here;
  }
}

void walked(std::size_t entries) noexcept {
  if (held_here > 0) under_lock.fetch_add(entries, std::memory_order_relaxed);
}

std::size_t walked_under_lock() noexcept { return under_lock.load(std::memory_order_relaxed); }

void reset() noexcept { under_lock.store(0, std::memory_order_relaxed); }

}  // namespace quiravel::work_meter

#endif
