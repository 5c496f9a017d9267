#pragma once
// A test build's count of the heavy work done while the shared lock is held: how many log
// entries the merges, the log indexes, the time sorts and the log's order keys walked on a
// thread that held the lock. Tests bound it, so "this step runs off the lock" is checked by
// what the lock covers, not by wall time. In other builds it costs nothing.

#include <cstddef>

namespace quiravel::work_meter {

#ifdef QUIRAVEL_TEST_HOOKS
// The calling thread took (true) or let go of (false) the shared lock.
void note_lock(bool held) noexcept;
// The calling thread walked `entries` entries in one of the metered steps; they count when it
// holds the lock.
void walked(std::size_t entries) noexcept;
// Entries walked under the lock since the last reset, by every thread.
std::size_t walked_under_lock() noexcept;
void reset() noexcept;
#else
inline void note_lock(bool) noexcept {}
inline void walked(std::size_t) noexcept {}
#endif

}  // namespace quiravel::work_meter
