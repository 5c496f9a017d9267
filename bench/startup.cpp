// From start to the first frame with the largest account (50,000 cards, 200,000 log entries):
// reading the settings, the pacing state, the country file and the archive, putting the state
// under its lock, building the App and drawing the first frame (page cache and rows built).
// The window and its OpenGL context are not part of it; a screenshot run of the program shows
// the whole.
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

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

}  // namespace

int main() {
  char pattern[] = "/tmp/qv-bench-start-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const fs::path dir = pattern;
  const Services services{std::make_shared<SystemClocks>(), std::make_shared<MemoryPasswordStore>(), {}};
  write_data_folder(dir, services);
  bench::HeadlessWindow window;

  using Clock = std::chrono::steady_clock;
  double best_total = 1e9, best_load = 0, best_frame = 0;
  for (int run = 0; run < 5; ++run) {
    const auto t0 = Clock::now();
    auto core = std::make_shared<SharedState>(load_core_state(dir, false, services), services);
    const auto t1 = Clock::now();
    App app(core, std::nullopt, std::nullopt);
    window.frame(app, *services.clocks);
    const auto t2 = Clock::now();
    const double total = std::chrono::duration<double>(t2 - t0).count();
    if (total < best_total) {
      best_total = total;
      best_load = std::chrono::duration<double>(t1 - t0).count();
      best_frame = std::chrono::duration<double>(t2 - t1).count();
    }
  }
  bench::report("loading the state files", best_load * 1e3, "ms", "(figure)", true);
  bench::report("first frame (page cache, rows)", best_frame * 1e3, "ms", "(figure)", true);
  bench::report("start to the first frame, 50,000 cards", best_total * 1e3, "ms", "< 1000 ms", best_total < 1.0);
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
