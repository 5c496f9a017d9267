// Country of every card: 50,000 cards against a country file of real size (about 400
// entities and 30,000 alias entries, generated here), with the country map of a 200,000-QSO
// log, kept between data changes and made again when the log changes (the whole step the
// worker takes under the lock then). Also the allocations, counted by a replaced global
// operator new: the result list, the result texts too long to be stored inline and the helper
// threads, none per card.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bench_util.hpp"
#include "country/country_table.hpp"
#include "model/parallel.hpp"

namespace {

std::atomic<long> allocations{0};

}  // namespace

void* operator new(std::size_t n) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace quiravel;

// A small deterministic generator, so every run measures the same data.
struct Rng {
  std::uint64_t s = 0x9E3779B97F4A7C15ull;
  std::uint64_t next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
  }
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
  char letter() { return static_cast<char>('A' + below(26)); }
  char digit() { return static_cast<char>('0' + below(10)); }
};

struct Generated {
  std::string file;
  std::vector<std::string> prefixes;  // every alias prefix, to build calls from
  std::vector<std::string> exact;     // every exact call
};

Generated country_file(std::size_t entities, std::size_t aliases) {
  Rng rng;
  Generated g;
  const std::size_t per_entity = aliases / entities;
  for (std::size_t e = 0; e < entities; ++e) {
    std::string name = "Entity number " + std::to_string(e);
    if (e % 3 == 0) name += " and Islands";
    std::string primary{rng.letter(), rng.digit()};
    g.file += name + ":  14:  28:  EU:   51.00:   -10.00:    -1.0:  " + primary + ":\r\n    ";
    for (std::size_t a = 0; a < per_entity; ++a) {
      std::string entry;
      if (a % 3 == 0) {
        std::string prefix{rng.letter(), rng.letter()};
        if (a % 2 == 0) prefix.push_back(rng.digit());
        g.prefixes.push_back(prefix);
        entry = prefix;
      } else {
        std::string call{rng.letter(), rng.letter(), rng.digit(), rng.letter(), rng.letter(), rng.letter()};
        if (a % 5 == 0) call += "/P";
        g.exact.push_back(call);
        entry = "=" + call + (a % 4 == 0 ? "(14)[28]" : "");
      }
      g.file += entry;
      g.file += (a + 1 == per_entity) ? ";\r\n" : (a % 12 == 11 ? ",\r\n    " : ",");
    }
  }
  return g;
}

CardList cards_for(const Generated& g, std::size_t n) {
  Rng rng;
  CardList cards(n);
  for (std::size_t i = 0; i < n; ++i) {
    Qso& q = cards[i].qso;
    switch (i % 10) {
      case 0: q.call = g.exact[rng.below(g.exact.size())]; break;
      case 1: q.call = g.prefixes[rng.below(g.prefixes.size())] + "/" + std::string{rng.letter(), rng.digit(), rng.letter(), rng.letter()}; break;
      case 2: q.call = std::string{rng.letter(), rng.digit(), rng.letter(), rng.letter()} + "/P"; break;
      case 3: q.call = "q" + std::string{rng.digit(), rng.letter()};  // matches nothing
              q.country = "Somewhere";
              break;
      default:
        q.call = g.prefixes[rng.below(g.prefixes.size())] + std::string{rng.digit(), rng.letter(), rng.letter(), rng.letter()};
    }
  }
  return cards;
}

LogList log_for(const CardList& cards, std::size_t n) {
  Rng rng;
  LogList log(n);
  for (std::size_t i = 0; i < n; ++i) {
    log[i].qso.call = i % 4 == 0 ? cards[rng.below(cards.size())].qso.call : "LOG" + std::to_string(i);
    if (i % 2 == 0) log[i].qso.country = "Log country " + std::to_string(i % 300);
  }
  return log;
}

// The country of every card with the log's map kept, then the whole step after a change of the
// log: the map made again, then every card.
void measure(const char* label, const CountryTable& table, const CardList& cards,
             const LogList& log) {
  const CallCountryMap map = log_call_countries(log);
  char what[120];
  std::snprintf(what, sizeof what, "%s: %zu cards, the log's map kept", label, cards.size());
  const bench::Timing lookup = bench::time_runs(15, [&] { bench::keep(lookup_card_countries(cards, &table, map)); });
  bench::report_timing(what, lookup, 1e3, "ms", "(figure)", true);
  std::snprintf(what, sizeof what, "%s: whole step, log's map made again", label);
  // As the worker does it: the map made beside the country file's answers.
  const bench::Timing whole = bench::time_runs(15, [&] {
    CallCountryMap fresh;
    std::vector<const std::string*> answers;
    run_side_by_side([&] { fresh = log_call_countries(log); }, [&] { answers = table_answers(cards, &table); });
    bench::keep(card_countries_from(cards, answers, fresh));
  });
  bench::report_timing(what, whole, 1e3, "ms", "< 20 ms", whole.median * 1e3 < 20.0);

  // About as the step was before, for a comparison in the same run: a standard hash map of
  // views into the log made again at every data change, and the cards on one thread.
  std::snprintf(what, sizeof what, "%s: whole step as before (map of views, one thread)", label);
  max_loop_threads = 1;
  const bench::Timing as_before = bench::time_runs(15, [&] {
    std::unordered_map<std::string_view, std::string_view> views;
    views.reserve(log.size());
    for (const LogEntry& e : log) {
      if (!e.qso.country.empty()) views.insert_or_assign(e.qso.call, e.qso.country);
    }
    bench::keep(views);
    bench::keep(lookup_card_countries(cards, &table, map));
  });
  max_loop_threads = 4;
  bench::report_timing(what, as_before, 1e3, "ms", "(before)", true);

  std::size_t from_log = 0;
  for (const auto& s : lookup_card_countries(cards, &table, map)) from_log += s.rfind("Log country", 0) == 0 ? 1 : 0;
  std::printf("%s: %zu cards answered by the log map\n", label, from_log);

  // Allocations: the result list, its texts too long to be stored inline, and the few that
  // starting the helper threads takes; none per card.
  std::size_t long_texts = 0;
  const long before = allocations.load();
  const std::vector<std::string> result = lookup_card_countries(cards, &table, map);
  const long used = allocations.load() - before;
  for (const auto& s : result) long_texts += s.size() > 15 ? 1 : 0;
  const long extra = used - 1 - static_cast<long>(long_texts);
  std::snprintf(what, sizeof what, "%s: allocations beyond the result (helper threads)", label);
  bench::report(what, static_cast<double>(extra), "", "<= 16", extra <= 16);
}

}  // namespace

int main() {
  bench::print_machine_load();
  const Generated g = country_file(400, 30000);
  CountryTable table;
  const bench::Timing parse = bench::time_runs(5, [&] { table = parse_country_file(g.file); });
  std::printf("generated country file: %zu bytes, %zu entities, %zu exact calls, %zu prefixes\n", g.file.size(),
              table.names.size(), table.calls.size(), table.prefixes.size());
  bench::report_timing("parse of the generated country file", parse, 1e3, "ms", "(figure)", true);

  const CardList cards = cards_for(g, 50000);
  const LogList log = log_for(cards, 200000);
  const bench::Timing map = bench::time_runs(15, [&] { bench::keep(log_call_countries(log)); });
  bench::report_timing("call-to-country map of a 200,000-QSO log", map, 1e3, "ms", "(figure)", true);
  measure("generated file", table, cards, log);

  const std::filesystem::path real = QUIRAVEL_SHARED_DATA "/cty.dat";
  if (std::filesystem::exists(real)) {
    std::ifstream in(real, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    CountryTable real_table;
    const bench::Timing real_parse =
        bench::time_runs(5, [&] { real_table = parse_country_file(decode_country_file(all.str())); });
    bench::report_timing("parse of the real country file", real_parse, 1e3, "ms", "(figure)", true);
    measure("real file", real_table, cards, log);
  }
  return 0;
}
