// Merging a 200,000-QSO import into the station log: into an empty log, into a log of 200,000
// other contacts, and the same file imported again (every contact known). The one-step merge
// runs wholly under the shared lock; the two-step merge is prepared outside it and only swapped
// in under it. The peer is the plain merge: a map of the whole log by match key, then one
// contact at a time. Peak memory is taken in a fresh child process that reads the file, imports
// it, lets the bytes go and merges, as the log page does.
//
//   bench_log_merge [--records N] [--dir DIR]
//   bench_log_merge --child FILE one|two     (prints "peak_bytes file_bytes")

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "adif/convert.hpp"
#include "adif_logs.hpp"
#include "bench_util.hpp"
#include "merge/log.hpp"

namespace {

using namespace quiravel;

// The plain merge, as the log merge was first written: a map of the whole log, then one
// contact at a time.
std::size_t plain_merge(LogList& log, std::vector<Qso> qsos, bool in_outbox) {
  KeyMap index = log_key_index(log);
  std::size_t added = 0;
  for (Qso& q : qsos) {
    std::string key = qso_match_key(q);
    if (const auto it = index.find(key); it != index.end()) {
      LogEntry& e = log[it->second];
      e.in_outbox = e.in_outbox || in_outbox;
      if (e.qso.rst_sent.empty()) e.qso.rst_sent = std::move(q.rst_sent);
      if (e.qso.country.empty()) e.qso.country = std::move(q.country);
      if (e.qso.prop_mode.empty()) {
        e.qso.prop_mode = std::move(q.prop_mode);
        e.qso.sat_name = std::move(q.sat_name);
      }
      continue;
    }
    index.insert_or_assign(std::move(key), log.size());
    log.push_back(LogEntry{std::move(q), in_outbox});
    ++added;
  }
  return added;
}

int child(const std::string& path, const std::string& mode) {
  std::size_t file_size = 0;
  QsoBatches qsos;
  {
    const std::string bytes = bench::read_file(path);
    file_size = bytes.size();
    qsos = read_adif_qso_batches(bytes);
  }
  AccountData data;
  if (mode == "one") {
    bench::keep(merge_log_qsos(data, std::move(qsos), false));
  } else {
    PreparedLogMerge prepared = prepare_log_merge(data.log, std::move(qsos), false);
    const LogList old = apply_log_merge(data.log, std::move(prepared));
    bench::keep(old);
  }
  std::printf("%ld %zu\n", bench::peak_rss_bytes(), file_size);
  return 0;
}

struct Case {
  const char* name;
  const LogList* log;
};

}  // namespace

int main(int argc, char** argv) {
  std::size_t records = 200'000;
  std::string dir = "/tmp";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string opt = argv[i];
    if (opt == "--child" && i + 2 < argc) return child(argv[i + 1], argv[i + 2]);
    if (opt == "--records") records = std::strtoull(argv[i + 1], nullptr, 10);
    if (opt == "--dir") dir = argv[i + 1];
  }
  bench::print_machine_load();

  const std::string path = dir + "/bench_merge.adi";
  {
    const std::string log = bench::logger_log(records);
    std::ofstream(path, std::ios::binary).write(log.data(), static_cast<std::streamsize>(log.size()));
  }
  const std::vector<Qso> import = read_adif_qsos(bench::read_file(path));
  LogList others;
  for (Qso& q : read_adif_qsos(bench::mixed_log(records))) others.push_back(LogEntry{std::move(q), true});
  LogList same;
  for (const Qso& q : import) same.push_back(LogEntry{q, false});
  const LogList empty;
  std::printf("import: %zu contacts; logs: empty, %zu other contacts, the same %zu contacts\n", import.size(),
              others.size(), same.size());

  for (const Case& c : {Case{"empty log", &empty}, Case{"200,000 other contacts", &others},
                        Case{"the same file again", &same}}) {
    std::printf("\ninto %s\n", c.name);
    // Each run starts from fresh copies, made outside the clock.
    const auto timed = [&](auto&& merge) {
      std::vector<double> t;
      for (int run = 0; run < 7; ++run) {
        AccountData data;
        data.log = *c.log;
        std::vector<Qso> qsos = import;
        t.push_back(merge(data, std::move(qsos)));
      }
      std::sort(t.begin(), t.end());
      return bench::Timing{t.front(), t[t.size() / 2]};
    };
    const auto seconds_of = [](auto&& f) {
      const auto t0 = std::chrono::steady_clock::now();
      f();
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    const bench::Timing plain = timed([&](AccountData& d, std::vector<Qso> q) {
      return seconds_of([&] { bench::keep(plain_merge(d.log, std::move(q), false)); });
    });
    const bench::Timing one = timed([&](AccountData& d, std::vector<Qso> q) {
      return seconds_of([&] { bench::keep(merge_log_qsos(d, std::move(q), false)); });
    });
    std::vector<LogList> old_logs;  // freed after the clock, as outside the lock
    bench::Timing prepare{};
    const bench::Timing swap = timed([&](AccountData& d, std::vector<Qso> q) {
      PreparedLogMerge prepared;
      const double p = seconds_of([&] { prepared = prepare_log_merge(d.log, std::move(q), false); });
      prepare.best = prepare.best == 0 ? p : std::min(prepare.best, p);
      prepare.median = std::max(prepare.median, p);  // the slowest, shown as a bound
      return seconds_of([&] { old_logs.push_back(apply_log_merge(d.log, std::move(prepared))); });
    });
    bench::report_timing("plain merge under the lock (map of the whole log)", plain, 1e3, "ms", "(peer)", true);
    bench::report_timing("merge_log_qsos under the lock", one, 1e3, "ms", "< 100 ms", one.median < 0.1);
    std::printf("%-58s best %9.2f  slowest %8.2f ms\n", "prepare_log_merge, outside the lock", prepare.best * 1e3,
                prepare.median * 1e3);
    bench::report_timing("apply_log_merge under the lock (swap)", swap, 1e3, "ms", "< 100 ms", swap.median < 0.1);
  }

  std::printf("\npeak memory of a fresh process that reads, imports and merges the file into an empty log\n");
  for (const char* mode : {"one", "two"}) {
    std::istringstream out(bench::run_capture({"/proc/self/exe", "--child", path, mode}));
    double peak = 0, file = 0;
    if (!(out >> peak >> file) || file <= 0) {
      std::fprintf(stderr, "the child gave no figures\n");
      return 1;
    }
    std::printf("%-58s %9.1f MB  %5.2f x the file (%.1f MB)\n",
                std::string(mode) == "one" ? "one-step merge" : "two-step merge", peak / 1e6, peak / file, file / 1e6);
  }
  std::remove(path.c_str());
  return 0;
}
