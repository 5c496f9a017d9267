// From start to the first frame with the largest account (50,000 cards, 200,000 log entries).
// In process: reading the settings, the pacing state, the country file and the archive,
// putting the state under its lock, building the App and drawing the first frame (page cache
// and rows built), without the window and its OpenGL context. Then, when an X server is at
// hand (run it under xvfb-run), the real program from its start to its first frame on the
// screen, window and context included, with that account and with an empty data folder.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_util.hpp"
#include "core/state_files.hpp"
#include "headless_app.hpp"
#include "large_account.hpp"
#include "platform/memory_password_store.hpp"

namespace {

using namespace quiravel;
namespace fs = std::filesystem;

// A data folder as the program leaves it: one account, its archive and the country file.
void write_data_folder(const fs::path& dir, const Services& services) {
  CoreState st;
  st.data_dir = dir;
  st.settings.accounts.push_back(Account{"IK2ABC", ""});
  st.account_data.edit() = bench::large_account();
  st.settings_dirty = st.archive_dirty = true;
  SharedState shared(std::move(st), services);
  Locked locked = shared.lock();
  save_dirty_state(locked);
  std::error_code ec;
  fs::copy_file(fs::path(QUIRAVEL_SHARED_DATA) / "cty.dat", dir / "cty.dat", ec);
}

double monotonic_seconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Seconds from starting the program on `dir` to its first frame on the screen; negative when
// it showed none.
double program_to_first_frame(const fs::path& dir) {
  setenv("LD_PRELOAD", QUIRAVEL_FIRST_FRAME_PROBE, 1);
  const double started = monotonic_seconds();
  const std::string out = bench::run_capture({QUIRAVEL_PROGRAM, "--dati", dir.string(), "--lingua", "it"});
  unsetenv("LD_PRELOAD");
  double shown = 0;
  const auto at = out.find("first-frame ");
  if (at == std::string::npos || std::sscanf(out.c_str() + at, "first-frame %lf", &shown) != 1) return -1;
  return shown - started;
}

bench::Timing program_timing(const fs::path& dir, int runs) {
  std::vector<double> t;
  for (int i = 0; i < runs; ++i) {
    const double s = program_to_first_frame(dir);
    if (s >= 0) t.push_back(s);
  }
  if (t.empty()) return {};
  std::sort(t.begin(), t.end());
  return {t.front(), t[t.size() / 2]};
}

}  // namespace

int main() {
  bench::print_machine_load();
  char pattern[] = "/tmp/qv-bench-start-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const fs::path dir = pattern;
  const Services services{std::make_shared<SystemClocks>(), std::make_shared<MemoryPasswordStore>(), {}};
  write_data_folder(dir, services);
  bench::HeadlessWindow window;

  using Clock = std::chrono::steady_clock;
  std::vector<double> loads, frames, totals;
  for (int run = 0; run < 5; ++run) {
    const auto t0 = Clock::now();
    auto core = std::make_shared<SharedState>(load_core_state(dir, false, services), services);
    const auto t1 = Clock::now();
    App app(core, std::nullopt, std::nullopt);
    window.frame(app, *services.clocks);
    const auto t2 = Clock::now();
    loads.push_back(std::chrono::duration<double>(t1 - t0).count());
    frames.push_back(std::chrono::duration<double>(t2 - t1).count());
    totals.push_back(std::chrono::duration<double>(t2 - t0).count());
  }
  const auto timing = [](std::vector<double> t) {
    std::sort(t.begin(), t.end());
    return bench::Timing{t.front(), t[t.size() / 2]};
  };
  const bench::Timing total = timing(totals);
  bench::report_timing("in process: loading the state files", timing(loads), 1e3, "ms", "(figure)", true);
  bench::report_timing("in process: first frame (page cache, rows)", timing(frames), 1e3, "ms", "(figure)", true);
  bench::report_timing("in process: start to the first frame, 50,000 cards", total, 1e3, "ms", "< 1000 ms",
                       total.median < 1.0);

  if (std::getenv("DISPLAY") == nullptr) {
    std::puts("no X server (DISPLAY): run under xvfb-run to time the real program");
  } else {
    char empty_pattern[] = "/tmp/qv-bench-empty-XXXXXX";
    if (mkdtemp(empty_pattern) == nullptr) return 1;
    const fs::path empty = empty_pattern;
    const int runs = 7;
    const bench::Timing large = program_timing(dir, runs);
    const bench::Timing none = program_timing(empty, runs);
    if (large.best <= 0 || none.best <= 0) {
      std::puts("the program showed no frame");
    } else {
      bench::report_timing("program: start to the first frame, 50,000 cards", large, 1e3, "ms", "< 1000 ms",
                           large.median < 1.0);
      bench::report_timing("program: start to the first frame, empty data folder", none, 1e3, "ms", "(figure)",
                           true);
    }
    std::error_code ec;
    fs::remove_all(empty, ec);
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
