#pragma once
// Small helpers shared by the benchmark programs: best-of-N timing, peak memory, and one
// line per figure with its target.

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>

namespace quiravel::bench {

// Best wall time in seconds of `runs` calls of `f` (the least disturbed run).
template <class F>
double best_seconds(int runs, F&& f) {
  double best = std::numeric_limits<double>::max();
  for (int i = 0; i < runs; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    const auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
  }
  return best;
}

// Peak resident set of this process so far, in bytes.
inline long peak_rss_bytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss * 1024L;
}

// Keeps the optimiser from dropping a result.
template <class T>
inline void keep(const T& value) {
  asm volatile("" : : "g"(&value) : "memory");
}

inline void report(const char* what, double value, const char* unit, const char* target, bool met) {
  std::printf("%-58s %12.2f %-6s target %-14s %s\n", what, value, unit, target, met ? "met" : "NOT MET");
}

}  // namespace quiravel::bench
