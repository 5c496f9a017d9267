// What one frame costs the UI thread: an empty account, an account that fills one screen, the
// sample data and the largest account (50,000 cards, 200,000 log entries), on the card pages,
// the log page and the download page. With nothing changed a frame of the largest account
// should cost at most twice the one-screen account's (an empty account draws no table at all,
// so it is no base for a page with a table): the rows, the comparisons and the toolbars'
// counts are kept between frames. After a change of the data the frame brings the page cache
// and the rows up to date: one downloaded image should add less than 2 ms to its frame, a
// rebuild of the whole cache should stay under 16 ms.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/page_cache.hpp"
#include "app/table_steps.hpp"
#include "bench_util.hpp"
#include "demo/demo.hpp"
#include "headless_app.hpp"
#include "large_account.hpp"
#include "worker_jobs.hpp"

namespace {

using namespace quiravel;

// An account that fills one screen on every card page: 20 contacts to confirm, 20 listeners'
// reports to confirm and 20 confirmed cards (taken from the largest account), with 200 QSOs.
AccountData one_screen_account() {
  const AccountData large = bench::large_account();
  AccountData d;
  for (std::size_t i = 0; i < 200; ++i) d.log.push_back(large.log[i]);
  std::size_t contacts = 0, reports = 0, confirmed = 0;
  for (const Card& c : large.cards) {
    const bool waiting = c.confirm == Status::Unconfirmed && !c.ignored && !c.sent_at;
    std::size_t& n = waiting ? (is_swl_report(c) ? reports : contacts) : confirmed;
    if (n >= 20 || (!waiting && c.confirm != Status::Confirmed)) continue;
    ++n;
    d.cards.push_back(c);
  }
  return d;
}

}  // namespace

// `bench_frame --profile N`: only steady frames of the largest account on page N (0 to 6), for
// a profiler to look at.
int profile_steady_frames(int page) {
  auto clocks = std::make_shared<SystemClocks>();
  bench::HeadlessWindow window;
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "quiravel-bench-frame-profile";
  std::filesystem::create_directories(folder);
  auto core = bench::make_account_core(bench::large_account(), folder);
  App app(core, std::nullopt, std::nullopt);
  const bench::Timing t = bench::steady_frames(window, app, *clocks, static_cast<Page>(page), 20000);
  bench::report_timing("steady frame", t, 1e6, "us", "(figure)", true);
  std::filesystem::remove_all(folder);
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--profile") return profile_steady_frames(std::atoi(argv[2]));
  bench::print_machine_load();
  auto clocks = std::make_shared<SystemClocks>();
  bench::HeadlessWindow window;
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "quiravel-bench-frame";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);

  auto empty_core = bench::make_account_core(AccountData{}, folder);
  auto screen_core = bench::make_account_core(one_screen_account(), folder);
  auto demo_core = bench::make_demo_core(clocks);
  {
    Locked st = demo_core->lock();
    open_sample_data(st, clocks->utc_now());
  }
  auto large_core = bench::make_account_core(bench::large_account(), folder);
  App empty(empty_core, std::nullopt, std::nullopt);
  App screen(screen_core, std::nullopt, std::nullopt);
  App demo(demo_core, std::nullopt, std::nullopt);
  App large(large_core, std::nullopt, std::nullopt);

  std::printf("frame of the UI thread, nothing changed (no renderer)\n");
  for (const Page page : {Page::ToConfirm, Page::SwlReports, Page::Inbox, Page::LogPage, Page::Downloads}) {
    const std::string name(page_label(page));
    const bench::Timing e = bench::steady_frames(window, empty, *clocks, page);
    const bench::Timing s = bench::steady_frames(window, screen, *clocks, page);
    const bench::Timing d = bench::steady_frames(window, demo, *clocks, page);
    const bench::Timing l = bench::steady_frames(window, large, *clocks, page);
    bench::report_timing(("  " + name + ": empty account").c_str(), e, 1e6, "us", "(figure)", true);
    bench::report_timing(("  " + name + ": one screen (60 cards, 200 QSOs)").c_str(), s, 1e6, "us", "(base)", true);
    bench::report_timing(("  " + name + ": sample data").c_str(), d, 1e6, "us", "(figure)", true);
    bench::report_timing(("  " + name + ": 50,000 cards, 200,000 QSOs").c_str(), l, 1e6, "us", "<= 2x screen",
                         l.median <= 2 * s.median);
    std::printf("    against one screen: %.1fx, against the empty account: %.1fx\n", l.median / s.median,
                l.median / e.median);
  }

  std::printf("after a change of the data (largest account)\n");
  {
    PageCache cache;
    const bench::Timing full = bench::time_runs(15, [&] {
      Locked st = large_core->lock();
      ++st->data_version;
      ++st->log_version;
      refresh_page_cache(cache, st);
    });
    bench::report_timing("  page-cache rebuild, cards and log changed", full, 1e3, "ms", "< 16 ms", full.median < 0.016);
    const bench::Timing cards = bench::time_runs(15, [&] {
      Locked st = large_core->lock();
      ++st->data_version;
      refresh_page_cache(cache, st);
    });
    bench::report_timing("  page-cache rebuild, cards changed (an inbox sync)", cards, 1e3, "ms", "< 16 ms",
                         cards.median < 0.016);
  }
  for (const Page page : {Page::ToConfirm, Page::LogPage}) {
    large.go_to_page(page);
    window.frame(large, *clocks);
    const bench::Timing changed = bench::time_runs(9, [&] {
      {
        Locked st = large_core->lock();
        ++st->data_version;
        ++st->log_version;
      }
      window.frame(large, *clocks);
    });
    bench::report_timing(("  frame with a whole rebuild, " + std::string(page_label(page))).c_str(), changed, 1e3,
                         "ms", "(figure)", true);
  }

  // One card image stored by the worker's own job (the card gets its image, its key leaves the
  // queue), then the frame that follows, against a steady frame of the same page.
  std::printf("the frame after one downloaded image (largest account, the worker's image job)\n");
  bench::MemoryClient client;
  for (const Page page : {Page::ToConfirm, Page::Inbox, Page::Downloads, Page::LogPage}) {
    const bench::Timing steady = bench::steady_frames(window, large, *clocks, page, 500);
    std::vector<double> frames;  // the job runs outside the clock; only the frame is timed
    for (int run = 0; run < 15; ++run) {
      if (!bench::fetch_next_image(*large_core, client)) break;
      const auto t0 = std::chrono::steady_clock::now();
      window.frame(large, *clocks);
      frames.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(frames.begin(), frames.end());
    const bench::Timing t{frames.front(), frames[frames.size() / 2]};
    const bench::Timing extra{t.best - steady.median, t.median - steady.median};
    bench::report_timing(("  " + std::string(page_label(page)) + ": the frame").c_str(), t, 1e3, "ms", "(figure)",
                         true);
    bench::report_timing(("  " + std::string(page_label(page)) + ": more than a steady frame").c_str(), extra, 1e3,
                         "ms", "< 2 ms", extra.median < 0.002);
  }

  // An upload of 50 confirmations stored by the worker's own job (the cards are marked sent,
  // the contacts join the 200,000-entry log), then the frame that follows, against a steady
  // frame of the same page; and the longest the lock kept another thread waiting meanwhile.
  std::printf("the frame after an upload of 50 confirmations (largest account, the worker's job)\n");
  for (const Page page : {Page::ToConfirm, Page::LogPage}) {
    const bench::Timing steady = bench::steady_frames(window, large, *clocks, page, 500);
    std::vector<double> frames, waits;
    for (int run = 0; run < 9; ++run) {
      bench::LockProbe probe(*large_core);
      if (!bench::upload_confirmations(*large_core, client, 50)) break;
      probe.stop();
      waits.push_back(probe.longest_ms() / 1e3);
      const auto t0 = std::chrono::steady_clock::now();
      window.frame(large, *clocks);
      frames.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(frames.begin(), frames.end());
    std::sort(waits.begin(), waits.end());
    const bench::Timing t{frames.front(), frames[frames.size() / 2]};
    const bench::Timing w{waits.front(), waits[waits.size() / 2]};
    const bench::Timing extra{t.best - steady.median, t.median - steady.median};
    bench::report_timing(("  " + std::string(page_label(page)) + ": the frame").c_str(), t, 1e3, "ms", "< 16 ms",
                         t.median < 0.016);
    bench::report_timing(("  " + std::string(page_label(page)) + ": more than a steady frame").c_str(), extra, 1e3,
                         "ms", "(figure)", true);
    bench::report_timing(("  " + std::string(page_label(page)) + ": longest wait for the lock during the job").c_str(),
                         w, 1e3, "ms", "< 16 ms", w.median < 0.016);
  }

  // The rows of "Posta in arrivo" (every card visible under its first chip) rebuilt once after
  // the user changes the chip, the sort or the search; the page cache stays as it is.
  std::printf("rebuild of the rows after a chip, sort or search change (50,000 cards)\n");
  large.go_to_page(Page::Inbox);
  window.frame(large, *clocks);
  const bench::RowChange changes[] = {
      {"  chip (Tutte <-> Senza immagine)", [](App& a, int i) { a.group_chips[1] = i % 2 == 0 ? 3 : 0; }},
      {"  sort (band <-> call)", [](App& a, int i) { a.sort_states[1] = {i % 2 == 0 ? 2u : 0u, false}; }},
      {"  sort (state label)", [](App& a, int i) { a.sort_states[1] = {5, i % 2 == 0}; }},
      {"  search (\"20m\" <-> \"2\")", [](App& a, int i) { a.search = i % 2 == 0 ? "20m" : "2"; }},
  };
  bench::report_row_changes(large, changes, [&] {
    Locked st = large_core->lock();
    refresh_card_rows(large, *st, CardPage::Inbox);
  }, 16.0);

  large.search.clear();
  large.group_chips[1] = 0;
  std::filesystem::remove_all(folder);
  return 0;
}
