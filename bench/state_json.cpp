// Load and save of a large account archive (50,000 cards, 200,000 log entries) with our reader
// and writer, side by side with nlohmann::json used the way a C++ developer would use it.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "bench_util.hpp"
#include "model/keys.hpp"
#include "model/records_json.hpp"
#include "platform/files.hpp"

namespace {

using namespace quiravel;
using nlohmann::json;
using nlohmann::ordered_json;

constexpr const char* bands[] = {"160m", "80m", "40m", "30m", "20m", "17m", "15m", "12m", "10m", "6m", "2m"};
// Mode and submode stand in one row so that a single draw picks both; drawn apart they could give
// pairs such as FM with PSK31. An empty second entry is a mode logged without a submode.
constexpr const char* modes[][2] = {{"SSB", "USB"}, {"SSB", "LSB"}, {"CW", ""}, {"FT8", ""}, {"MFSK", "FT4"},
                                    {"RTTY", ""}, {"PSK", "PSK31"}, {"FM", ""}};
constexpr const char* countries[] = {"Italy", "Fed. Rep. of Germany", "United States", "Japan", "Spain",
                                     "Brazil", "Asiatic Russia", "England", "Czech Republic", "Argentina"};

// Builds one or two letters, a digit and one to three letters, so 3 to 6 characters, with "/P"
// added about one time in twenty. Taking the remainder by 26 keeps the index off the terminating
// zero that ends `letters`.
std::string random_call(std::mt19937_64& rng) {
  static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string c;
  const int prefix = 1 + static_cast<int>(rng() % 2);
  for (int i = 0; i < prefix; ++i) c.push_back(letters[rng() % 26]);
  c.push_back(static_cast<char>('0' + rng() % 10));
  const int suffix = 1 + static_cast<int>(rng() % 3);
  for (int i = 0; i < suffix; ++i) c.push_back(letters[rng() % 26]);
  if (rng() % 20 == 0) c.append("/P");
  return c;
}

// Fills a contact from the caller's generator. Each call moves that generator on, so adding,
// dropping or reordering a draw changes every later record of the archive. `prop_mode` and
// `sat_name` are not set.
Qso random_qso(std::mt19937_64& rng) {
  Qso q;
  q.call = random_call(rng);
  // Days stop at 28 so that every month has the day drawn, February included; the years run from
  // 2015 to 2025.
  q.when = make_date_time(2015 + static_cast<int>(rng() % 11), 1 + static_cast<unsigned>(rng() % 12),
                          1 + static_cast<unsigned>(rng() % 28), static_cast<unsigned>(rng() % 24),
                          static_cast<unsigned>(rng() % 60));
  q.band = bands[rng() % std::size(bands)];
  const auto& m = modes[rng() % std::size(modes)];
  q.mode = m[0];
  q.submode = m[1];
  q.rst_sent = rng() % 2 ? "59" : "-12";
  // A remainder of 1 or 2 counts as true, so about two contacts in three have no received report
  // and the archive holds many empty strings.
  q.rst_rcvd = rng() % 3 ? "" : "57";
  if (rng() % 3 == 0) q.msg = "Tnx for the nice QSO, 73 de " + q.call + " e buone feste!";
  q.grid = rng() % 2 ? "JN45" : "FN31pr";
  q.country = countries[rng() % std::size(countries)];
  return q;
}

// The fixed seed gives the same archive on each run of one build, so the timings of two runs
// compare the same data. Cards and log are drawn independently: that suits a test of reading and
// writing, but few cards will match a log entry.
AccountData make_archive(std::size_t cards, std::size_t log) {
  std::mt19937_64 rng(42);
  AccountData d;
  d.cards.reserve(cards);
  for (std::size_t i = 0; i < cards; ++i) {
    Card c;
    c.qso = random_qso(rng);
    c.swl = rng() % 20 == 0;
    c.ag = rng() % 2 == 0;
    c.received = date_of(c.qso.when);
    // Counts on the values 0 to 3 being the four statuses that load_with_nlohmann looks up by
    // name. A value outside them would not come back from that reader, and the comparison of the
    // two readers in main could fail.
    c.confirm = static_cast<Status>(rng() % 4);
    if (rng() % 4 == 0) c.sent_at = make_instant(2025, 6, 1, 12, 0, 0, 120'000'000);
    if (rng() % 2 == 0) {
      c.image = "/home/operator/Documents/Cartoline eQSL/IK2ABC/" + c.qso.call + "_20240315_1405_20m_FT8.jpg";
    }
    d.cards.push_back(std::move(c));
  }
  d.log.reserve(log);
  // Braces evaluate their elements from left to right, so the contact's draws come before the one
  // for the outbox flag.
  for (std::size_t i = 0; i < log; ++i) d.log.push_back(LogEntry{random_qso(rng), rng() % 2 == 0});
  // The first tenth of the cards is queued, 5,000 keys for 50,000 cards, so each key belongs to a
  // card that exists.
  for (std::size_t i = 0; i < cards / 10; ++i) d.queue.push_back(qso_match_key(d.cards[i].qso));
  d.last_sync = make_instant(2026, 12, 1, 8, 30);
  return d;
}

// --- the peer, used plainly ---------------------------------------------------------------

ordered_json qso_to_nlohmann(const Qso& q) {
  // ordered_json writes the keys in the order they are inserted here, where plain json would sort
  // them by name.
  ordered_json j;
  j["call"] = q.call;
  j["when"] = format_date_time(q.when);
  j["band"] = q.band;
  j["mode"] = q.mode;
  j["submode"] = q.submode;
  j["prop_mode"] = q.prop_mode;
  j["sat_name"] = q.sat_name;
  j["rst_sent"] = q.rst_sent;
  j["rst_rcvd"] = q.rst_rcvd;
  j["msg"] = q.msg;
  j["grid"] = q.grid;
  j["country"] = q.country;
  return j;
}

// Builds the whole document as a tree, copying each string into it, and only then turns it into
// text; both steps count in the peer's save time. The text itself is only timed: main compares the
// readers, not the two writers.
std::string save_with_nlohmann(const AccountData& d) {
  ordered_json root;
  ordered_json cards = ordered_json::array();
  for (const Card& c : d.cards) {
    ordered_json j;
    j["qso"] = qso_to_nlohmann(c.qso);
    j["swl"] = c.swl;
    j["ag"] = c.ag;
    // Both branches must have one type, hence the explicit ordered_json around nullptr. An absent
    // value is written as null and its key stays in the record.
    j["received"] = c.received ? ordered_json(format_date(*c.received)) : ordered_json(nullptr);
    j["confirm"] = status_name(c.confirm);
    j["ignored"] = c.ignored;
    j["sent_at"] = c.sent_at ? ordered_json(format_instant(*c.sent_at)) : ordered_json(nullptr);
    j["note"] = c.note;
    j["image"] = c.image ? ordered_json(*c.image) : ordered_json(nullptr);
    j["image_error"] = c.image_error ? ordered_json(*c.image_error) : ordered_json(nullptr);
    j["alt_mode"] = c.alt_mode;
    cards.push_back(std::move(j));
  }
  root["cards"] = std::move(cards);
  ordered_json log = ordered_json::array();
  for (const LogEntry& e : d.log) log.push_back(ordered_json{{"qso", qso_to_nlohmann(e.qso)}, {"in_outbox", e.in_outbox}});
  root["log"] = std::move(log);
  root["queue"] = d.queue;
  root["last_sync"] = d.last_sync ? ordered_json(format_instant(*d.last_sync)) : ordered_json(nullptr);
  root["last_outbox"] = d.last_outbox ? ordered_json(format_instant(*d.last_outbox)) : ordered_json(nullptr);
  return root.dump();
}

// value() falls back to the given default when a key is missing, but throws when the key holds
// another type, so a short record loads and a malformed one stops the run.
Qso qso_from_nlohmann(const json& j) {
  Qso q;
  q.call = j.value("call", "");
  // A text that does not parse leaves `when` as Qso sets it up; a missing key gives the start of
  // 1970.
  if (auto t = parse_date_time(j.value("when", "1970-01-01T00:00:00"))) q.when = *t;
  q.band = j.value("band", "");
  q.mode = j.value("mode", "");
  q.submode = j.value("submode", "");
  q.prop_mode = j.value("prop_mode", "");
  q.sat_name = j.value("sat_name", "");
  q.rst_sent = j.value("rst_sent", "");
  q.rst_rcvd = j.value("rst_rcvd", "");
  q.msg = j.value("msg", "");
  q.grid = j.value("grid", "");
  q.country = j.value("country", "");
  return q;
}

// Parses everything into a tree, then copies the records out of it. Errors come as exceptions,
// from parse() on broken JSON and from at() on a missing list, whereas account_data_from_json
// hands back a result to test.
AccountData load_with_nlohmann(const std::string& bytes) {
  const json root = json::parse(bytes);
  AccountData d;
  for (const json& j : root.at("cards")) {
    Card c;
    c.qso = qso_from_nlohmann(j.at("qso"));
    c.swl = j.value("swl", false);
    c.ag = j.value("ag", false);
    // contains() has to come first: on a const json, operator[] with a missing key is undefined
    // behaviour, not a null value.
    if (j.contains("received") && !j["received"].is_null()) c.received = parse_date(j["received"].get<std::string>());
    const std::string status = j.value("confirm", "Unknown");
    // Looks the status up by comparing names; a name that fits none leaves `confirm` as Card sets
    // it up.
    for (Status s : {Status::Unknown, Status::Unconfirmed, Status::Confirmed, Status::Gone}) {
      if (status == status_name(s)) c.confirm = s;
    }
    c.ignored = j.value("ignored", false);
    if (j.contains("sent_at") && !j["sent_at"].is_null()) c.sent_at = parse_instant(j["sent_at"].get<std::string>());
    c.note = j.value("note", "");
    if (j.contains("image") && !j["image"].is_null()) c.image = j["image"].get<std::string>();
    if (j.contains("image_error") && !j["image_error"].is_null()) c.image_error = j["image_error"].get<std::string>();
    c.alt_mode = j.value("alt_mode", false);
    d.cards.push_back(std::move(c));
  }
  for (const json& j : root.at("log")) d.log.push_back(LogEntry{qso_from_nlohmann(j.at("qso")), j.value("in_outbox", false)});
  for (const json& k : root.at("queue")) d.queue.push_back(k.get<std::string>());
  if (!root.at("last_sync").is_null()) d.last_sync = parse_instant(root["last_sync"].get<std::string>());
  if (!root.at("last_outbox").is_null()) d.last_outbox = parse_instant(root["last_outbox"].get<std::string>());
  return d;
}

}  // namespace

// Resident memory of this process, in bytes: now ("VmRSS") or its peak so far ("VmHWM").
long resident_bytes(const char* field) {
  // Stays 0, and is returned as 0, when the status file cannot be opened or has no such field.
  long kib = 0;
  if (FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    const std::size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f) != nullptr) {
      // The format starts at the colon, so the field's name must match whole. For "VmRSS:    2048
      // kB" the scan begins after the five letters, reads 2048, and the function returns 2,097,152
      // bytes.
      if (std::strncmp(line, field, n) == 0 && std::sscanf(line + n, ": %ld kB", &kib) == 1) break;
    }
    std::fclose(f);
  }
  return kib * 1024L;
}

// The child: loads the archive file once, as the program does at start-up (read with room for
// the parser's padding, then parsed), in a process that has done nothing before. Prints the
// seconds it took, the peak of resident memory above what the process held before, and the
// memory the records keep once the load is over.
int cold_load_child(const char* path) {
  const long before = resident_bytes("VmRSS");
  const auto t0 = std::chrono::steady_clock::now();
  // The lambda ends the life of the file's buffer before the clock is read again and before VmRSS
  // is taken. The kept-records figure therefore leaves the buffer out, while VmHWM still remembers
  // the moment when buffer and records were held together.
  const auto data = [&] {
    const auto bytes = read_whole_file(path, json_padding);
    return bytes ? account_data_from_json(*bytes) : unexpected(JsonError{"unreadable"});
  }();
  const auto t1 = std::chrono::steady_clock::now();
  // Nothing is printed on failure, so the parent finds no three numbers and leaves this run out.
  if (!data) return 1;
  std::printf("%.6f %ld %ld\n", std::chrono::duration<double>(t1 - t0).count(), resident_bytes("VmHWM") - before,
              resident_bytes("VmRSS") - before);
  return 0;
}

int main(int argc, char** argv) {
  using namespace quiravel::bench;
  // Must stay ahead of everything else: the parent reads the child's output from its first
  // character, and building an archive here would spoil the fresh memory the measurement needs.
  if (argc == 3 && std::string(argv[1]) == "--cold-load") return cold_load_child(argv[2]);
  print_machine_load();
  const AccountData data = make_archive(50'000, 200'000);
  std::string bytes = account_data_to_json(data);
  // Only the capacity grows. size() still counts the JSON alone, so the rates and the files
  // written below are not inflated by the padding.
  bytes.reserve(bytes.size() + json_padding);  // as a file loader reads it
  if (const char* dump = std::getenv("QUIRAVEL_BENCH_DUMP")) {
    if (FILE* f = std::fopen(dump, "wb")) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
  }
  const double mb = static_cast<double>(bytes.size()) / 1e6;
  std::printf("archive: %zu cards, %zu log entries, %.1f MB of JSON\n\n", data.cards.size(), data.log.size(), mb);

  // Both readers must agree before their times mean anything.
  if (!(load_with_nlohmann(bytes) == *account_data_from_json(bytes))) {
    std::puts("the two readers disagree");
    return 1;
  }

  const int runs = 5;
  const Timing our_load = time_runs(runs, [&] { keep(account_data_from_json(bytes)); });
  const Timing peer_load = time_runs(runs, [&] { keep(load_with_nlohmann(bytes)); });
  const Timing our_save = time_runs(runs, [&] { keep(account_data_to_json(data)); });
  const Timing peer_save = time_runs(runs, [&] { keep(save_with_nlohmann(data)); });

  // The load as at start-up: the archive file read and parsed in a fresh process each time
  // (the file itself is in the system's cache), where every page of memory is new.
  const std::string path = "/tmp/bench_archive.json";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  std::vector<double> cold;
  double peak = 0, records = 0;
  for (int run = 0; run < runs; ++run) {
    double seconds = 0, peak_bytes = 0, record_bytes = 0;
    // /proc/self/exe names this same program whatever folder it was started from. The captured
    // string is a temporary that lives until the whole expression ends, long enough for sscanf to
    // read it.
    if (std::sscanf(run_capture({"/proc/self/exe", "--cold-load", path}).c_str(), "%lf %lf %lf", &seconds, &peak_bytes,
                    &record_bytes) == 3) {
      cold.push_back(seconds);
      // Memory is judged by the worst run, time by the median one.
      peak = std::max(peak, peak_bytes);
      records = std::max(records, record_bytes);
    }
  }
  std::remove(path.c_str());
  std::sort(cold.begin(), cold.end());
  // With five good runs the index is 5 / 2 = 2, the third of the sorted times. Without any,
  // front() would have nothing to refer to, hence the default Timing.
  const Timing our_cold = cold.empty() ? Timing{} : Timing{cold.front(), cold[cold.size() / 2]};
  const double file_bytes = static_cast<double>(bytes.size());

  // Turns seconds into a rate, so the shortest time gives the highest figure: 90 MB in 0.25 s is
  // 360 MB/s. The caller decides `met`, and does so on the median.
  const auto show_rate = [](const char* what, Timing seconds, double mb_, const char* target, bool met) {
    std::printf("%-58s best %9.1f  median %9.1f MB/s  target %-12s %s\n", what, mb_ / seconds.best,
                mb_ / seconds.median, target, met ? "met" : "NOT MET");
  };
  report_timing("load, ours (bytes -> AccountData), warm", our_load, 1e3, "ms", "", true);
  report_timing("load, ours, fresh process (file -> AccountData)", our_cold, 1e3, "ms", "", true);
  report_timing("load, nlohmann::json (parse + read records)", peer_load, 1e3, "ms", "", true);
  report_timing("save, ours (AccountData -> bytes)", our_save, 1e3, "ms", "", true);
  report_timing("save, nlohmann::ordered_json (build + dump)", peer_save, 1e3, "ms", "", true);
  show_rate("load throughput, ours, warm", our_load, mb, ">= 300", mb / our_load.median >= 300);
  show_rate("load throughput, ours, fresh process", our_cold, mb, ">= 300", mb / our_cold.median >= 300);
  show_rate("save throughput, ours", our_save, mb, "", true);
  report("load, fresh process: peak memory / file size", peak / file_bytes, "x", "<= 2x", peak <= 2 * file_bytes);
  report("  of which the records kept after the load / file size", records / file_bytes, "x", "(figure)", true);
  // The two figures are each the largest over all runs and may come from different ones, so the
  // difference is an estimate.
  report("  of which the load's own working memory / file size", (peak - records) / file_bytes, "x", "(figure)", true);
  // Peer time over our time: 500 ms against 100 ms gives 5x, which just meets the target.
  report("load speed-up over nlohmann (medians)", peer_load.median / our_load.median, "x", ">= 5x",
         peer_load.median / our_load.median >= 5);
  report("save speed-up over nlohmann (medians)", peer_save.median / our_save.median, "x", ">= 5x",
         peer_save.median / our_save.median >= 5);
  // A missed target shows only in the printed lines; the exit status does not reflect it.
  return 0;
}
