// The log page with a 200,000-QSO log: steady frames against an empty log's in the states
// that count (nothing ticked, the never-sent chip with its send button, every row ticked, a
// search), that steady frames neither rebuild the rows nor make the rows' keys again, the
// rebuild after a chip, sort or search change, and the frames drawn while a 200,000-QSO file is
// imported, with another thread taking the shared lock as the worker does.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "adif/writer.hpp"
#include "adif_logs.hpp"
#include "app/table_steps.hpp"
#include "bench_util.hpp"
#include "headless_app.hpp"
#include "large_account.hpp"
#include "worker_jobs.hpp"

namespace {

using namespace quiravel;


bench::Timing steady_frames(bench::HeadlessWindow& window, App& app, Clocks& clocks) {
  for (int i = 0; i < 3; ++i) window.frame(app, clocks);
  return bench::time_runs(1000, [&] { window.frame(app, clocks); });
}

struct ImportRun {
  int frames = 0;
  double whole_ms = 0;
  double longest_reading_frame_ms = 0;  // the frames drawn while the file was read and merged
  double reading_lock_wait_ms = 0;      // the worker's longest wait for the lock meanwhile
  double applying_frame_ms = 0;         // the frame that applied it and rebuilt the page
  double longest_lock_wait_ms = 0;      // the same, with the applying frame
  std::string status;
};

// Clicks "Importa file ADIF…" on the log page of a fresh window (over a 200,000-QSO log when
// `into_large`) and draws frames until the import is applied.
ImportRun import_through_frames(bench::HeadlessWindow& window, const std::shared_ptr<SystemClocks>& clocks,
                                const std::filesystem::path& file, bool into_large, const LogImportStart& start) {
  auto core = bench::make_demo_core(clocks);
  if (into_large) {
    Locked st = core->lock();
    st->account_data.edit() = bench::large_account(0, 200'000);
    ++st->data_version;
  }
  App app(core, std::nullopt, std::nullopt);
  app.go_to_page(Page::LogPage);
  app.log_import = LogImporter(start);
  for (int i = 0; i < 3; ++i) window.frame(app, *clocks);

  ImportRun run;
  std::atomic<bool> stop{false};
  std::atomic<long long> longest_wait_us{0};
  std::thread worker([&] {
    while (!stop.load()) {
      const auto t0 = std::chrono::steady_clock::now();
      {
        Locked st = core->lock();
      }
      const auto waited = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0);
      if (waited.count() > longest_wait_us.load()) longest_wait_us.store(waited.count());
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  window.dialogs().choose(file);
  app.pending_file_action = ImportLog{};
  const auto begin = std::chrono::steady_clock::now();
  bool started = false;
  while (!started || app.log_import.running()) {
    const double waited_before_ms = static_cast<double>(longest_wait_us.load()) / 1e3;
    const auto t0 = std::chrono::steady_clock::now();
    window.frame(app, *clocks);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    started = true;
    ++run.frames;
    if (app.log_import.running()) {
      run.longest_reading_frame_ms = std::max(run.longest_reading_frame_ms, ms);
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
    } else {
      run.applying_frame_ms = ms;
      run.reading_lock_wait_ms = waited_before_ms;
    }
  }
  run.whole_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
  stop = true;
  worker.join();
  run.longest_lock_wait_ms = static_cast<double>(longest_wait_us.load()) / 1e3;
  run.status = core->lock()->status_line->text;
  return run;
}

}  // namespace

int main() {
  bench::print_machine_load();
  auto clocks = std::make_shared<SystemClocks>();
  bench::HeadlessWindow window;

  auto empty_core = bench::make_demo_core(clocks);
  auto large_core = bench::make_demo_core(clocks);
  {
    Locked st = large_core->lock();
    AccountData data = bench::large_account(0, 200'000);  // the log alone: no card costs the frame
    data.last_outbox = clocks->utc_now();
    st->account_data.edit() = std::move(data);
    ++st->data_version;
  }
  // A log that fills one screen draws as many rows as the largest: the frame's own cost.
  auto screen_core = bench::make_demo_core(clocks);
  {
    Locked st = screen_core->lock();
    st->account_data.edit() = bench::large_account(0, 50);
    ++st->data_version;
  }
  App empty(empty_core, std::nullopt, std::nullopt);
  App screen(screen_core, std::nullopt, std::nullopt);
  App large(large_core, std::nullopt, std::nullopt);
  empty.go_to_page(Page::LogPage);
  screen.go_to_page(Page::LogPage);
  large.go_to_page(Page::LogPage);
  const std::size_t log_size = large_core->lock()->account_data->log.size();

  std::printf("log page frame, nothing changed (no renderer), %zu QSOs\n", log_size);
  const bench::Timing e = steady_frames(window, empty, *clocks);
  bench::report_timing("  empty log (the import card, no table)", e, 1e6, "us", "(figure)", true);
  const bench::Timing one_screen = steady_frames(window, screen, *clocks);
  bench::report_timing("  50 QSOs (a screenful of rows)", one_screen, 1e6, "us", "(base)", true);
  const struct {
    const char* name;
    void (*set)(App&, const CoreState&);
  } states[] = {
      {"  \"Tutti\", nothing ticked", [](App&, const CoreState&) {}},
      {"  \"Mai inviati\" with its send button", [](App& a, const CoreState&) { a.group_chips[2] = 3; }},
      {"  every row ticked",
       [](App& a, const CoreState& s) {
         a.group_chips[2] = 0;
         a.chosen_rows.clear();
         add_log_keys_to_set(a.chosen_rows, a.rows, s.account_data->log);
       }},
      {"  a search (\"20m\")",
       [](App& a, const CoreState&) {
         a.chosen_rows.clear();
         a.search = "20m";
       }},
  };
  for (const auto& s : states) {
    s.set(large, *large_core->lock());
    window.frame(large, *clocks);  // the rows of a new chip or search
    s.set(large, *large_core->lock());  // ticks the rows now visible
    window.frame(large, *clocks);
    const std::size_t* rows_before = large.rows.data();
    const std::string* keys_before = large.log_summary.keys.data();
    const bench::Timing l = steady_frames(window, large, *clocks);
    const bool kept = rows_before == large.rows.data() && keys_before == large.log_summary.keys.data();
    bench::report_timing(s.name, l, 1e6, "us", "<= 2x 50 QSOs", l.median <= 2 * one_screen.median);
    std::printf("    against the empty log: %.1fx\n", l.median / e.median);
    std::printf("    rows and row keys kept over the steady frames: %s (%zu rows, %zu ticked)\n", kept ? "yes" : "NO",
                large.rows.size(), large.chosen_rows.size());
  }
  large.search.clear();

  std::printf("rebuild of the rows after a change (%zu QSOs)\n", log_size);
  const bench::RowChange changes[] = {
      {"  chip (Tutti <-> Mai inviati)", [](App& a, int i) { a.group_chips[2] = i % 2 == 0 ? 3 : 0; }},
      {"  sort (band <-> call)", [](App& a, int i) { a.sort_states[2] = {i % 2 == 0 ? 2u : 0u, false}; }},
      {"  sort (answer)", [](App& a, int i) { a.sort_states[2] = {5, i % 2 == 0}; }},
      {"  search (\"20m\" <-> \"2\")", [](App& a, int i) { a.search = i % 2 == 0 ? "20m" : "2"; }},
  };
  bench::report_row_changes(large, changes, [&] { window.frame(large, *clocks); }, 16.0);
  // What the sorts above start from, made once for each log: on the thread that merged it for
  // an import, an outbox read or an upload; else by the first sort that needs it, from the
  // time order of the log's index, which the page cache always holds.
  {
    Locked st = large_core->lock();
    const LogList& log = st->account_data->log;
    const LogIndex index(log);
    const char* const names[] = {"call", "time", "band", "mode", "report"};
    for (std::size_t column = 0; column < LogOrderKeys::columns; ++column) {
      const bench::Timing t = bench::time_runs(7, [&] {
        LogOrderKeys keys;
        bench::keep(keys.order(log, column, index.by_time()));
      });
      bench::report_timing(("  first sort by " + std::string(names[column]) + " after a change no merge prepared").c_str(),
                           t, 1e3, "ms", "< 16 ms", t.median < 0.016);
    }
    const bench::Timing all = bench::time_runs(5, [&] { bench::keep(make_log_tables(log)); });
    bench::report_timing("  the log's tables made beside a merge (off the lock)", all, 1e3, "ms", "(figure)", true);
  }

  // The import as the user starts it, through the frames of a running window (a frame every
  // 16 ms, as the display asks for them), while another thread takes the shared lock every
  // millisecond as the worker does. The file is read, parsed and merged on the import thread;
  // for comparison, the same work run inside the frame that starts it, as it was before.
  std::printf("import of a 200,000-QSO file into a running window\n");
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "quiravel-bench-import.adi";
  {
    std::ofstream(file, std::ios::binary) << bench::lean_log(200'000);
  }
  const struct {
    const char* name;
    LogImportStart start;
  } ways[] = {
      {"on the import thread", log_import_thread()},
      {"inside the frame (as before)", [](std::shared_ptr<LogImportTask> task) { run_log_import(*task); }},
  };
  const auto timing_of = [](std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return bench::Timing{ms.front() / 1e3, ms[ms.size() / 2] / 1e3};
  };
  for (int round = 0; round < 2; ++round) {
    std::printf("  %s\n", round == 0 ? "into an empty log" : "into a 200,000-QSO log");
    for (const auto& way : ways) {
      const bool threaded = &way == &ways[0];
      std::vector<double> applying, waits, reading_frames, reading_waits;
      ImportRun run;
      for (int r = 0; r < (threaded ? 5 : 1); ++r) {
        run = import_through_frames(window, clocks, file, round == 1, way.start);
        applying.push_back(run.applying_frame_ms);
        waits.push_back(run.longest_lock_wait_ms);
        reading_frames.push_back(run.longest_reading_frame_ms);
        reading_waits.push_back(run.reading_lock_wait_ms);
      }
      std::printf("    %s: %d frames over %.0f ms\n", way.name, run.frames, run.whole_ms);
      if (run.frames > 1) {
        bench::report_timing("      longest frame while the file was read and merged", timing_of(reading_frames), 1e3,
                             "ms", "< 16 ms", timing_of(reading_frames).median < 0.016);
        bench::report_timing("      longest wait for the shared lock meanwhile", timing_of(reading_waits), 1e3, "ms",
                             "< 16 ms", timing_of(reading_waits).median < 0.016);
      }
      bench::report_timing("      the frame that applied it and rebuilt the page", timing_of(applying), 1e3, "ms",
                           threaded ? "< 16 ms" : "(figure)", !threaded || timing_of(applying).median < 0.016);
      bench::report_timing("      longest wait for the shared lock, that frame included", timing_of(waits), 1e3, "ms",
                           threaded ? "< 16 ms" : "(figure)", !threaded || timing_of(waits).median < 0.016);
      std::printf("      %s\n", run.status.c_str());
    }
  }
  std::filesystem::remove(file);

  // The worker's outbox read of 200,000 contacts, all of them already in the log (the outbox
  // holds what was sent), for an account of 50,000 cards, while another thread takes the lock
  // every millisecond; then the log page's frame that follows it.
  std::printf("outbox read of 200,000 QSOs (already in the log) for the largest account\n");
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "quiravel-bench-outbox";
  std::filesystem::create_directories(folder);
  bench::MemoryClient client;
  {
    const AccountData data = bench::large_account();
    std::vector<Qso> sent;
    for (const LogEntry& e : data.log) sent.push_back(e.qso);
    client.outbox = write_adif_for_upload(sent, {});
  }
  std::vector<double> job_ms, job_waits, frame_ms;
  std::string status;
  for (int run = 0; run < 5; ++run) {
    auto core = bench::make_account_core(bench::large_account(), folder);
    App app(core, std::nullopt, std::nullopt);
    app.go_to_page(Page::LogPage);
    for (int i = 0; i < 3; ++i) window.frame(app, *clocks);
    bench::LockProbe probe(*core);
    const auto t0 = std::chrono::steady_clock::now();
    bench::read_outbox(*core, client);
    const auto t1 = std::chrono::steady_clock::now();
    status = core->lock()->status_line->text;  // before a frame may clear the notice
    probe.stop();  // a wait that ends as the job lets go is counted once the probe is joined
    job_waits.push_back(probe.longest_ms());
    const auto t1b = std::chrono::steady_clock::now();
    window.frame(app, *clocks);
    const auto t2 = std::chrono::steady_clock::now();
    job_ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    frame_ms.push_back(std::chrono::duration<double, std::milli>(t2 - t1b).count());
  }
  bench::report_timing("  the job, network answer at once", timing_of(job_ms), 1e3, "ms", "(figure)", true);
  bench::report_timing("  longest wait for the shared lock during the job", timing_of(job_waits), 1e3, "ms", "< 16 ms",
                       timing_of(job_waits).median < 0.016);
  bench::report_timing("  the log page's frame after it", timing_of(frame_ms), 1e3, "ms", "< 16 ms",
                       timing_of(frame_ms).median < 0.016);
  std::printf("  %s\n", status.c_str());
  std::filesystem::remove_all(folder);
  return 0;
}
