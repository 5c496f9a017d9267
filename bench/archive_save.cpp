// Saving the largest account: 50,000 cards, a 200,000-QSO log and a 50,000-key image queue.
// The figure that matters is how long the shared lock is held, because the window waits for
// it: a probe thread takes the lock over and over while the worker's periodic save runs and
// records the longest wait. The save that keeps the lock throughout is measured beside it.
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "bench_util.hpp"
#include "core/state_files.hpp"
#include "model/keys.hpp"
#include "model/records_json.hpp"
#include "platform/memory_password_store.hpp"

namespace {

using namespace quiravel;
using Clock = std::chrono::steady_clock;

Qso qso(std::size_t i) {
  Qso q;
  q.call = "K" + std::to_string(i % 10) + "A" + std::to_string(i);
  q.when = make_date_time(2015 + static_cast<std::int64_t>(i % 10), 1 + static_cast<unsigned>(i % 12),
                          1 + static_cast<unsigned>(i % 28), static_cast<unsigned>(i % 24), static_cast<unsigned>(i % 60));
  q.band = (i % 3 == 0) ? "20m" : "40m";
  q.mode = (i % 2 == 0) ? "FT8" : "SSB";
  q.rst_sent = "-10";
  q.rst_rcvd = "59";
  q.grid = "JN45";
  q.country = "United States";
  if (i % 5 == 0) q.msg = "Tnx for the QSO, 73 e buon DX";
  return q;
}

AccountData big_account() {
  AccountData d;
  d.cards.reserve(50000);
  for (std::size_t i = 0; i < 50000; ++i) {
    Card& c = d.cards.emplace_back();
    c.qso = qso(i);
    c.ag = i % 2 == 0;
    c.confirm = i % 4 == 0 ? Status::Unconfirmed : Status::Confirmed;
    c.received = date_of(add_seconds(c.qso.when, 86400));
    if (i % 2 == 1) c.image = "/home/utente/Documenti/Cartoline eQSL/K1ABC/" + c.qso.call + "_20240101_1200_20m_FT8.jpg";
    if (i % 50 == 0) c.image_error = "L'immagine non è disponibile: chiedila al mittente.";
    if (i % 3 == 0) d.queue.push_back(qso_match_key(c.qso));
  }
  d.log.reserve(200000);
  for (std::size_t i = 0; i < 200000; ++i) d.log.push_back(LogEntry{qso(i), i % 3 != 0});
  d.last_sync = make_instant(2025, 3, 1, 10, 0, 0);
  return d;
}

// The longest time the probe waited for the lock while `work` ran.
template <class Work>
double longest_wait_ms(SharedState& shared, Work&& work) {
  std::atomic<bool> stop{false};
  double longest = 0;
  std::thread probe([&] {
    while (!stop.load()) {
      const auto t0 = Clock::now();
      { Locked st = shared.lock(); }
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
      longest = std::max(longest, ms);
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  });
  work();
  stop = true;
  probe.join();
  return longest;
}

}  // namespace

int main() {
  char pattern[] = "/tmp/qv-bench-save-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const std::filesystem::path dir = pattern;

  Settings settings;
  settings.accounts.push_back({"K1ABC", ""});
  CoreState state;
  state.data_dir = dir;
  state.settings = settings;
  for (std::int64_t k = 0; k < 7200; ++k) state.pacer.log.push_back(make_instant(2025, 3, 1, 0, 0, 0));
  state.account_data = big_account();
  const auto services = Services{std::make_shared<SystemClocks>(), std::make_shared<MemoryPasswordStore>(), dir};
  SharedState shared(std::move(state), services);

  std::string bytes;
  const double serialise = bench::best_seconds(3, [&] {
    Locked st = shared.lock();
    bytes = account_data_to_json(st->account_data.get());
  });
  std::printf("archive: %.1f MB\n", static_cast<double>(bytes.size()) / 1e6);
  bench::report("serialising the archive", serialise * 1e3, "ms", "(figure)", true);

  const auto mark = [&shared] {
    Locked st = shared.lock();
    st->archive_dirty = st->settings_dirty = true;
  };

  // The worker's periodic save.
  double total = 0;
  const double wait = longest_wait_ms(shared, [&] {
    total = bench::best_seconds(5, [&] {
      mark();
      save_dirty_state_outside_lock(shared);
    });
  });
  bench::report("periodic save, whole", total * 1e3, "ms", "(figure)", true);
  bench::report("periodic save, longest wait for the lock", wait, "ms", "<= 5 ms", wait <= 5.0);

  // The same save with the lock held throughout (account change, exit).
  const double held = bench::best_seconds(5, [&] {
    mark();
    Locked st = shared.lock();
    save_dirty_state(st);
  });
  bench::report("save under the lock (account change, exit)", held * 1e3, "ms", "(figure)", true);

  // A change made while a snapshot is being written pays for one copy of the data.
  const double copy = bench::best_seconds(3, [&] {
    Locked st = shared.lock();
    auto snap = st->account_data.snapshot();
    st->account_data.edit().last_outbox = make_instant(2025, 3, 2);
  });
  bench::report("first change during a save (copy of the data)", copy * 1e3, "ms", "(figure)", true);

  {
    Locked st = shared.lock();
    if (st->storage.failure_reported) std::printf("a save failed\n");
  }
  std::filesystem::remove_all(dir);
  return 0;
}
