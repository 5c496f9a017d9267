// ADIF log import: a 200,000-contact log as logging programs write it (about 30 fields a
// record), read from bytes into a list of contacts. Speed and peak memory are measured in a
// child process that only reads the file and imports it, so the generator does not count;
// the same file is imported by a peer parser on Node.js in the same run when its script is
// given (bench/run_adif_import.sh installs the peer and passes it).
//
//   bench_adif_import [--records N] [--dir DIR] [--peer SCRIPT]
//   bench_adif_import --import FILE      (the child: prints "seconds peak_bytes contacts")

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
#include "bench_util.hpp"

extern char** environ;

namespace {

using namespace quiravel;

void field(std::string& out, const char* name, const std::string& value) {
  if (value.empty()) return;
  out += '<';
  out += name;
  out += ':';
  out += std::to_string(value.size());
  out += '>';
  out += value;
  out += ' ';
}

template <class T, std::size_t N>
const T& pick(std::mt19937& rng, const T (&list)[N]) {
  return list[std::uniform_int_distribution<std::size_t>(0, N - 1)(rng)];
}

std::string digits(std::mt19937& rng, unsigned width, unsigned max) {
  std::string s = std::to_string(std::uniform_int_distribution<unsigned>(0, max)(rng));
  while (s.size() < width) s.insert(0, "0");
  return s;
}

std::string make_log(std::size_t records) {
  std::mt19937 rng(42);
  struct BandRow {
    const char* band;
    double mhz;
  };
  static const BandRow bands[] = {{"160m", 1.84}, {"80m", 3.573}, {"40m", 7.074}, {"30m", 10.136}, {"20m", 14.074},
                                  {"17m", 18.1}, {"15m", 21.074}, {"12m", 24.915}, {"10m", 28.074}, {"6m", 50.313},
                                  {"2m", 144.174}};
  struct ModeRow {
    const char* mode;
    const char* submode;
    const char* sent;
    const char* rcvd;
  };
  static const ModeRow modes[] = {{"FT8", "", "-10", "-07"}, {"FT8", "", "+02", "-15"}, {"MFSK", "FT4", "-03", "+01"},
                                  {"SSB", "USB", "59", "57"},  {"CW", "", "599", "579"},   {"RTTY", "", "599", "599"},
                                  {"SSB", "LSB", "55", "59"}};
  static const char* const prefixes[] = {"IK2", "DL1", "K1", "W6", "JA1", "VK3", "G4", "F5", "EA7", "SP9", "OH2", "PY2",
                                         "LU1", "ZS6", "UA3", "OK1", "HA5", "YO9", "9A2", "S51"};
  struct Place {
    const char* country;
    const char* dxcc;
    const char* cqz;
    const char* ituz;
    const char* cont;
    const char* qth;
  };
  static const Place places[] = {
      {"Italy", "248", "15", "28", "EU", "Milano"},
      {"Fed. Rep. of Germany", "230", "14", "28", "EU", "M\xC3\xBCnchen"},
      {"UNITED STATES OF AMERICA", "291", "5", "8", "NA", "Boston, MA"},
      {"Japan", "339", "25", "45", "AS", "Tokyo"},
      {"AUSTRALIA", "150", "30", "59", "OC", "Melbourne"},
      {"England", "223", "14", "27", "EU", "Bristol"},
      {"Spain", "281", "14", "37", "EU", "Sevilla"},
      {"BOSNIA-HERZEGOVINA", "501", "15", "28", "EU", "Sarajevo"},
      {"European Russia", "54", "16", "29", "EU", "Moskva"},
      {"Brazil", "108", "11", "15", "SA", "S\xC3\xA3o Paulo"},
  };
  static const char* const names[] = {"Mario", "Hans", "John", "Hiro", "Bruce", "Peter", "Jos\xC3\xA9", "Piotr",
                                      "Matti", "Jo\xC3\xA3o", "Carlos", "Sipho", "Ivan", "Jan", "Laszlo", "Ion"};
  static const char* const comments[] = {"", "", "Tnx QSO 73", "nice signal, QSB", "first QSO on this band",
                                         "POTA activation", "", "CQ WW DX contest"};

  std::string out;
  out.reserve(records * 700 + 256);
  out += "Log exported by a logging program\r\n";
  field(out, "ADIF_VER", "3.1.4");
  field(out, "PROGRAMID", "SomeLogger");
  field(out, "PROGRAMVERSION", "2.4.1");
  field(out, "CREATED_TIMESTAMP", "20240315 120000");
  out += "<EOH>\r\n";
  char freq[32];
  for (std::size_t i = 0; i < records; ++i) {
    const BandRow& b = pick(rng, bands);
    const ModeRow& m = pick(rng, modes);
    const Place& p = pick(rng, places);
    const std::string call = std::string(pick(rng, prefixes)) + static_cast<char>('A' + i % 26) +
                             static_cast<char>('A' + i / 26 % 26) + static_cast<char>('A' + i / 676 % 26);
    const unsigned month = 1 + static_cast<unsigned>(i % 12);
    const unsigned dom = std::uniform_int_distribution<unsigned>(1, 28)(rng);
    const std::string day = std::to_string(2005 + i % 19) + (month < 10 ? "0" : "") + std::to_string(month) +
                            (dom < 10 ? "0" : "") + std::to_string(dom);
    const std::string on = digits(rng, 2, 23) + digits(rng, 2, 59) + digits(rng, 2, 59);
    std::snprintf(freq, sizeof freq, "%.6f", b.mhz + static_cast<double>(i % 7) * 0.001);

    field(out, "CALL", call);
    field(out, "QSO_DATE", day);
    field(out, "TIME_ON", on);
    field(out, "QSO_DATE_OFF", day);
    field(out, "TIME_OFF", on);
    field(out, "BAND", b.band);
    field(out, "FREQ", freq);
    field(out, "MODE", m.mode);
    field(out, "SUBMODE", m.submode);
    field(out, "RST_SENT", m.sent);
    field(out, "RST_RCVD", m.rcvd);
    field(out, "NAME", pick(rng, names));
    field(out, "QTH", p.qth);
    field(out, "GRIDSQUARE", "JN" + digits(rng, 2, 99) + "nl");
    field(out, "COUNTRY", p.country);
    field(out, "DXCC", p.dxcc);
    field(out, "CQZ", p.cqz);
    field(out, "ITUZ", p.ituz);
    field(out, "CONT", p.cont);
    field(out, "TX_PWR", i % 3 ? "100" : "5");
    field(out, "OPERATOR", "N0CALL");
    field(out, "STATION_CALLSIGN", "N0CALL");
    field(out, "MY_GRIDSQUARE", "EM17nt");
    field(out, "COMMENT", pick(rng, comments));
    field(out, "QSL_SENT", "N");
    field(out, "QSL_RCVD", "N");
    field(out, "LOTW_QSL_SENT", "Y");
    field(out, "LOTW_QSL_RCVD", i % 4 ? "N" : "Y");
    field(out, "LOTW_QSLSDATE", day);
    field(out, "EQSL_QSL_SENT", "Y");
    field(out, "EQSL_QSL_RCVD", i % 5 ? "N" : "Y");
    out += "<EOR>\r\n";
  }
  return out;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes;
  in.seekg(0, std::ios::end);
  bytes.resize(static_cast<std::size_t>(in.tellg()));
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// The child: read the file, import it once for the peak memory, then time the best of a few.
int import_child(const std::string& path) {
  const std::string bytes = read_file(path);
  std::size_t contacts = 0;
  {
    const std::vector<Qso> qsos = read_adif_qsos(bytes);
    contacts = qsos.size();
    bench::keep(qsos);
  }
  const long peak = bench::peak_rss_bytes();
  // The list is freed after the clock stops: the import hands it on, it does not free it.
  double seconds = 1e9;
  for (int run = 0; run < 5; ++run) {
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<Qso> qsos = read_adif_qsos(bytes);
    const auto t1 = std::chrono::steady_clock::now();
    bench::keep(qsos);
    seconds = std::min(seconds, std::chrono::duration<double>(t1 - t0).count());
  }
  std::printf("%.6f %ld %zu\n", seconds, peak, contacts);
  return 0;
}

// Runs a program and returns what it printed on its standard output.
std::string run_capture(std::vector<std::string> args) {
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

}  // namespace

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

  const std::string path = dir + "/bench_log.adi";
  {
    const std::string log = make_log(records);
    std::ofstream(path, std::ios::binary).write(log.data(), static_cast<std::streamsize>(log.size()));
  }
  const double mb = static_cast<double>(read_file(path).size()) / 1e6;
  std::printf("ADIF log: %zu records, %.1f MB, %s\n", records, mb, path.c_str());

  std::istringstream ours(run_capture({"/proc/self/exe", "--import", path}));
  double seconds = 0;
  double peak = 0;
  std::size_t contacts = 0;
  if (!(ours >> seconds >> peak >> contacts) || seconds <= 0) {
    std::fprintf(stderr, "the import child gave no figures\n");
    return 1;
  }
  std::printf("contacts imported: %zu\n", contacts);
  std::printf("%-58s %12.2f ms\n", "import, bytes to contacts (best of 5)", seconds * 1e3);
  bench::report("import throughput", mb / seconds, "MB/s", ">= 300", mb / seconds >= 300);
  bench::report("peak memory of the import process / file size", peak / (mb * 1e6), "x", "< 2", peak < 2 * mb * 1e6);

  if (!peer.empty()) {
    std::istringstream theirs(run_capture({"node", "--expose-gc", peer, path}));
    double peer_seconds = 0;
    std::size_t peer_contacts = 0;
    if (!(theirs >> peer_seconds >> peer_contacts) || peer_seconds <= 0) {
      std::fprintf(stderr, "the peer script gave no figures\n");
      return 1;
    }
    std::printf("peer contacts read: %zu\n", peer_contacts);
    std::printf("%-58s %12.2f ms\n", "peer adif-parser-ts on Node.js, same import (best of 3)", peer_seconds * 1e3);
    std::printf("%-58s %12.2f MB/s\n", "peer throughput", mb / peer_seconds);
    bench::report("speed-up over the peer", peer_seconds / seconds, "x", ">= 20", peer_seconds / seconds >= 20);
  }
  return 0;
}
