// Country of every card: 50,000 cards against a country file of real size (about 400
// entities and 30,000 alias entries, generated here), with the country map of a 200,000-QSO
// log. Also the allocations per card, counted by a replaced global operator new: the only ones
// allowed are the result list and the result texts too long to be stored inline.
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
#include <vector>

#include "bench_util.hpp"
#include "country/country_table.hpp"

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

void measure(const char* label, const CountryTable& table, const CardList& cards, const CallCountryMap& map) {
  // Best of several runs; each result is let go after its clock stops.
  double secs = 1e9;
  for (int run = 0; run < 9; ++run) {
    const auto t0 = std::chrono::steady_clock::now();
    const std::vector<std::string> result = lookup_card_countries(cards, &table, map);
    const auto t1 = std::chrono::steady_clock::now();
    bench::keep(result);
    secs = std::min(secs, std::chrono::duration<double>(t1 - t0).count());
  }
  std::vector<std::string> result;
  char what[120];
  std::snprintf(what, sizeof what, "%s: lookup of %zu cards", label, cards.size());
  bench::report(what, secs * 1e3, "ms", "< 20 ms", secs * 1e3 < 20.0);

  std::size_t from_log = 0;
  for (const auto& s : lookup_card_countries(cards, &table, map)) from_log += s.rfind("Log country", 0) == 0 ? 1 : 0;
  std::printf("%s: %zu cards answered by the log map\n", label, from_log);

  std::size_t long_texts = 0;
  const long before = allocations.load();
  result = lookup_card_countries(cards, &table, map);
  const long used = allocations.load() - before;
  for (const auto& s : result) long_texts += s.size() > 15 ? 1 : 0;
  const long extra = used - 1 - static_cast<long>(long_texts);
  std::snprintf(what, sizeof what, "%s: allocations beyond the result", label);
  bench::report(what, static_cast<double>(extra), "", "0", extra == 0);
}

}  // namespace

int main() {
  const Generated g = country_file(400, 30000);
  CountryTable table;
  const double parse_secs = bench::best_seconds(3, [&] { table = parse_country_file(g.file); });
  std::printf("generated country file: %zu bytes, %zu entities, %zu exact calls, %zu prefixes\n", g.file.size(),
              table.names.size(), table.calls.size(), table.prefixes.size());
  bench::report("parse of the generated country file", parse_secs * 1e3, "ms", "(figure)", true);

  const CardList cards = cards_for(g, 50000);
  const LogList log = log_for(cards, 200000);
  CallCountryMap map;
  const double map_secs = bench::best_seconds(3, [&] { map = log_call_countries(log); });
  bench::report("call-to-country map of a 200,000-QSO log", map_secs * 1e3, "ms", "(figure)", true);
  measure("generated file", table, cards, map);

  const std::filesystem::path real = QUIRAVEL_SHARED_DATA "/cty.dat";
  if (std::filesystem::exists(real)) {
    std::ifstream in(real, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    CountryTable real_table;
    const double real_parse = bench::best_seconds(3, [&] { real_table = parse_country_file(decode_country_file(all.str())); });
    bench::report("parse of the real country file", real_parse * 1e3, "ms", "(figure)", true);
    measure("real file", real_table, cards, map);
  }
  return 0;
}
