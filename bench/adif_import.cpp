// ADIF log import, bytes to the lists of contacts that a merge takes (read_adif_qso_batches),
// of three 200,000-contact logs (adif_logs.hpp):
// one as desktop logging programs write it, a lean lower-case digital-mode log, and a mixed log
// gathered from several kinds of programs. Speed and peak memory are measured in a fresh child
// process that only reads the file and imports it, so the generator does not count; the same
// files are imported by a peer parser on Node.js in the same run when its script is given
// (bench/run_adif_import.sh installs the peer and passes it).
//
//   bench_adif_import [--records N] [--dir DIR] [--peer SCRIPT]
//   bench_adif_import --import FILE      (the child: prints its figures on one line)

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "adif/convert.hpp"
#include "adif_logs.hpp"
#include "bench_util.hpp"

namespace {

using namespace quiravel;

// Resident memory of this process now, in bytes.
long current_rss_bytes() {
  long pages = 0;
  long resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * sysconf(_SC_PAGESIZE);
}

// The child: read the file, import it once for the memory figures, then time several runs.
// Prints: best and median seconds, contacts, the resident memory before reading, with the file
// read, with the contacts made, and the peak.
int import_child(const std::string& path) {
  const long base = current_rss_bytes();
  const std::string bytes = bench::read_file(path);
  const long with_file = current_rss_bytes();
  std::size_t contacts = 0;
  long with_contacts = 0;
  {
    const QsoBatches qsos = read_adif_qso_batches(bytes);
    for (const auto& batch : qsos) contacts += batch.size();
    with_contacts = current_rss_bytes();
    bench::keep(qsos);
  }
  const long peak = bench::peak_rss_bytes();
  // The lists are freed after the clock stops: the import hands them on, it does not free them.
  std::vector<QsoBatches> kept;
  const bench::Timing t = bench::time_runs(7, [&] {
    kept.clear();
    kept.push_back(read_adif_qso_batches(bytes));
  });
  std::printf("%.6f %.6f %zu %ld %ld %ld %ld\n", t.best, t.median, contacts, base, with_file, with_contacts, peak);
  return 0;
}

}  // namespace

struct LogKind {
  const char* name;
  std::string (*make)(std::size_t);
};

int main(int argc, char** argv) {
  std::size_t records = 200'000;
  std::string dir = "/tmp";
  std::string peer;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string opt = argv[i];
    if (opt == "--import") return import_child(argv[i + 1]);
    if (opt == "--records") records = std::strtoull(argv[i + 1], nullptr, 10);
    if (opt == "--dir") dir = argv[i + 1];
    if (opt == "--peer") peer = argv[i + 1];
  }
  bench::print_machine_load();

  const LogKind kinds[] = {{"logger", bench::logger_log}, {"lean", bench::lean_log}, {"mixed", bench::mixed_log}};
  for (const LogKind& kind : kinds) {
    const std::string path = dir + "/bench_" + kind.name + ".adi";
    {
      const std::string log = kind.make(records);
      std::ofstream(path, std::ios::binary).write(log.data(), static_cast<std::streamsize>(log.size()));
    }
    const double size = static_cast<double>(bench::read_file(path).size());
    const double mb = size / 1e6;
    std::printf("\n%s log: %zu records, %.1f MB, %.0f bytes a record, %s\n", kind.name, records, mb,
                size / static_cast<double>(records), path.c_str());

    std::istringstream ours(bench::run_capture({"/proc/self/exe", "--import", path}));
    bench::Timing t;
    std::size_t contacts = 0;
    double base = 0, with_file = 0, with_contacts = 0, peak = 0;
    if (!(ours >> t.best >> t.median >> contacts >> base >> with_file >> with_contacts >> peak) || t.best <= 0) {
      std::fprintf(stderr, "the import child gave no figures\n");
      return 1;
    }
    std::printf("contacts imported: %zu\n", contacts);
    bench::report_timing("import, bytes to contacts", t, 1e3, "ms", "(figure)", true);
    const bool mixed = std::string(kind.name) == "mixed";
    std::printf("%-58s best %9.0f  median %9.0f MB/s  target %-12s %s\n", "import throughput", mb / t.best,
                mb / t.median, mixed ? ">= 1000" : "(figure)", !mixed || mb / t.median >= 1000 ? "met" : "NOT MET");
    // What the import ends with is the file and the contacts; it should never need much more.
    const double ends_with = with_contacts - base;
    std::printf("%-58s %9.1f MB (file %.1f MB, contacts %.1f MB)\n", "memory held after the import", ends_with / 1e6,
                (with_file - base) / 1e6, (with_contacts - with_file) / 1e6);
    bench::report("peak memory of the import / (file + contacts)", (peak - base) / ends_with, "x", "<= 1.10",
                  (peak - base) <= 1.10 * ends_with);

    if (!peer.empty()) {
      std::istringstream theirs(bench::run_capture({"node", "--expose-gc", peer, path}));
      bench::Timing p;
      std::size_t peer_contacts = 0;
      if (!(theirs >> p.best >> p.median >> peer_contacts) || p.best <= 0) {
        std::fprintf(stderr, "the peer script gave no figures\n");
        return 1;
      }
      std::printf("peer contacts read: %zu\n", peer_contacts);
      bench::report_timing("peer adif-parser-ts on Node.js, same import", p, 1e3, "ms", "(peer)", true);
      bench::report("speed-up over the peer (medians)", p.median / t.median, "x", ">= 20", p.median / t.median >= 20);
    }
    std::remove(path.c_str());
  }
  return 0;
}
