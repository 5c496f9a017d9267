#pragma once
// Small helpers shared by the benchmark programs: best-of-N timing, peak memory, and one
// line per figure with its target.

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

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

// Best and median wall time, in seconds, of several runs: the best is the least disturbed run,
// the median what a run usually takes on this machine, which others may be using too.
struct Timing {
  double best = 0;
  double median = 0;
};

template <class F>
Timing time_runs(int runs, F&& f) {
  std::vector<double> t;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    const auto t1 = std::chrono::steady_clock::now();
    t.push_back(std::chrono::duration<double>(t1 - t0).count());
  }
  std::sort(t.begin(), t.end());
  return {t.front(), t[t.size() / 2]};
}

// How busy the machine is while the figures are taken: its load next to its cores.
inline void print_machine_load() {
  double load = 0;
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &load) != 1) load = 0;
    std::fclose(f);
  }
  std::printf("machine: %u cores, load average %.1f over the last minute%s\n", std::thread::hardware_concurrency(),
              load, load > 1.0 ? " (others are using it: compare medians)" : "");
}

// One figure as best and median (in `unit`, `scale` times the seconds), judged on the median.
inline void report_timing(const char* what, Timing t, double scale, const char* unit, const char* target, bool met) {
  std::printf("%-58s best %9.2f  median %9.2f %-5s target %-12s %s\n", what, t.best * scale, t.median * scale, unit,
              target, met ? "met" : "NOT MET");
}

// Peak resident set of this process so far, in bytes. Taken from the memory map's own high-water
// mark: the rusage figure survives exec, so a child started from a large benchmark would report
// its parent's peak.
inline long peak_rss_bytes() {
  long kib = 0;
  if (FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f) != nullptr) {
      if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
    }
    std::fclose(f);
  }
  if (kib > 0) return kib * 1024L;
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss * 1024L;
}

// The whole of a file, read into a string of its exact size (no stream buffer growing twice).
inline std::string read_file(const std::string& path) {
  std::string bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    if (std::fseek(f, 0, SEEK_END) == 0) {
      const long size = std::ftell(f);
      std::rewind(f);
      if (size > 0) {
        bytes.resize(static_cast<std::size_t>(size));
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
      }
    }
    std::fclose(f);
  }
  return bytes;
}

// Runs a program and returns what it printed on its standard output.
inline std::string run_capture(std::vector<std::string> args) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  std::string out;
  if (rc == 0) {
    char buf[4096];
    ssize_t got = 0;
    while ((got = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(got));
    int status = 0;
    waitpid(pid, &status, 0);
  }
  close(fds[0]);
  return out;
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
