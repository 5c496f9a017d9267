// Saving the largest account: 50,000 cards, a 200,000-QSO log and a 50,000-key image queue.
// The figure that matters is how long the window waits for the shared lock while the worker's
// periodic save runs: a "window" thread draws a frame every 2 ms (taking the lock) and clicks
// every fifth frame (an edit of a random card or of the image queue, which must not copy the
// whole account), and the longest wait of a frame and of a click are recorded. The save that
// keeps the lock throughout is measured beside it.
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <thread>

#include "bench_util.hpp"
#include "core/state_files.hpp"
#include "model/keys.hpp"
#include "model/records_json.hpp"
#include "platform/memory_password_store.hpp"

namespace {

using namespace quiravel;
using Clock = std::chrono::steady_clock;

constexpr std::size_t card_count = 50000;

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
  d.cards.reserve(card_count);
  for (std::size_t i = 0; i < card_count; ++i) {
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

double ms_between(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

struct Waits {
  double frame = 0;  // longest wait of a frame for the lock
  double click = 0;  // longest click: its wait for the lock and its edit
  double edit = 0;   // longest edit alone, with the lock held
  std::size_t clicks = 0;
};

// Runs `work` while a window thread draws frames and clicks; the longest waits it met.
template <class Work>
Waits window_waits(SharedState& shared, Work&& work) {
  std::atomic<bool> stop{false};
  Waits w;
  std::thread window([&] {
    std::mt19937_64 rng(7);
    for (std::size_t frame = 0; !stop.load(); ++frame) {
      const bool click = frame % 5 == 4;
      const auto t0 = Clock::now();
      {
        Locked st = shared.lock();
        const auto t1 = Clock::now();
        w.frame = std::max(w.frame, ms_between(t0, t1));
        // The frame reads what it shows, holding references into the data.
        const std::size_t i = rng() % st->account_data->cards.size();
        const Card& shown = st->account_data->cards[i];
        bench::keep(shown.qso.call.size());
        if (click) {
          const auto edit_start = Clock::now();
          AccountData& data = st->account_data.edit();
          if (frame % 2 == 0) {
            data.cards[i].ignored = !data.cards[i].ignored;
          } else {
            data.queue.push_back(qso_match_key(data.cards[i].qso));
          }
          st->data_version += 1;
          st->archive_dirty = true;
          const auto edit_end = Clock::now();
          w.edit = std::max(w.edit, ms_between(edit_start, edit_end));
          w.click = std::max(w.click, ms_between(t0, edit_end));
          ++w.clicks;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  work();
  stop = true;
  window.join();
  return w;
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

  // The worker's periodic save, five times, while the window draws and clicks.
  double total = 0;
  const Waits waits = window_waits(shared, [&] {
    total = bench::best_seconds(5, [&] {
      mark();
      save_dirty_state_outside_lock(shared);
    });
  });
  bench::report("periodic save, whole", total * 1e3, "ms", "(figure)", true);
  std::printf("window: %zu clicks during the saves\n", waits.clicks);
  bench::report("periodic save, longest wait of a frame for the lock", waits.frame, "ms", "<= 5 ms", waits.frame <= 5.0);
  bench::report("periodic save, longest edit of a click (lock held)", waits.edit, "ms", "(figure)", true);
  bench::report("periodic save, longest click (wait and edit)", waits.click, "ms", "<= 5 ms", waits.click <= 5.0);

  // The same save with the lock held throughout (account change, exit).
  const double held = bench::best_seconds(5, [&] {
    mark();
    Locked st = shared.lock();
    save_dirty_state(st);
  });
  bench::report("save under the lock (account change, exit)", held * 1e3, "ms", "(figure)", true);

  {
    Locked st = shared.lock();
    if (st->storage.failure_reported) std::printf("a save failed\n");
  }
  std::filesystem::remove_all(dir);
  return 0;
}
