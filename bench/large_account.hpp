#pragma once
// The largest account the window must stay fast with: 200,000 log entries over six years and
// 50,000 cards, most of them answers to contacts of the log (some logged differently by the
// other side), the rest unknown stations and listeners' reports, with images for most and a
// queue of images still to fetch. Built the same way on every run.

#include <cstddef>
#include <random>
#include <string>

#include "model/keys.hpp"
#include "model/records.hpp"

namespace quiravel::bench {

inline AccountData large_account(std::size_t cards = 50'000, std::size_t log_entries = 200'000) {
  std::mt19937_64 rng{20260101};
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  static const char* const bands[] = {"80m", "40m", "30m", "20m", "20m", "17m", "15m", "10m", "6m", "2m"};
  static const char* const modes[][2] = {{"SSB", ""}, {"CW", ""}, {"FT8", ""}, {"MFSK", "FT4"}, {"RTTY", ""}};
  const auto station = [&](std::size_t n) {
    static const char* const prefixes[] = {"IK", "IZ", "DL", "F", "G", "EA", "K", "W", "JA", "VK", "OH", "SP"};
    return std::string(prefixes[n % 12]) + std::to_string(n % 10) + static_cast<char>('A' + (n / 10) % 26) +
           static_cast<char>('A' + (n / 260) % 26) + static_cast<char>('A' + (n / 6760) % 26);
  };
  AccountData d;
  d.log.reserve(log_entries);
  DateTime t = make_date_time(2019, 1, 1);
  for (std::size_t i = 0; i < log_entries; ++i) {
    t = add_seconds(t, 60 + static_cast<std::int64_t>(pick(1800)));
    LogEntry& e = d.log.emplace_back();
    e.qso.call = station(pick(60'000));
    e.qso.when = t;
    e.qso.band = bands[pick(std::size(bands))];
    const auto& m = modes[pick(std::size(modes))];
    e.qso.mode = m[0];
    e.qso.submode = m[1];
    e.qso.rst_sent = "59";
    e.qso.grid = "JN45";
    e.in_outbox = pick(10) < 8;
  }
  d.cards.reserve(cards);
  KeySet card_keys;  // the service's inbox has one card per contact: no key twice
  for (std::size_t i = 0; i < cards; ++i) {
    Card& c = d.cards.emplace_back();
    const std::size_t kind = pick(100);
    c.qso = d.log[pick(log_entries)].qso;
    if (kind < 8) {
      c.qso.when = add_seconds(c.qso.when, 7200);  // the other side's clock
    } else if (kind < 12) {
      c.qso.band = bands[pick(std::size(bands))];
    } else if (kind < 25) {
      c.qso.call = station(60'000 + pick(30'000));  // not in the log
    } else if (kind < 30) {
      c.qso.call = "SWL" + std::to_string(1000 + pick(9000));
    }
    c.qso.rst_sent = "57";
    while (!card_keys.insert(qso_match_key(c.qso)).second) c.qso.when = add_seconds(c.qso.when, 60);
    const std::size_t s = pick(100);
    c.confirm = s < 60 ? Status::Confirmed : s < 90 ? Status::Unconfirmed : s < 95 ? Status::Unknown : Status::Gone;
    c.ignored = pick(100) < 3;
    c.received = date_of(add_seconds(c.qso.when, 86400));
    if (pick(100) < 70) {
      c.image = "/home/utente/Documenti/Cartoline eQSL/IK2ABC/" + c.qso.call + ".jpg";
    } else if (d.queue.size() < cards / 5) {
      d.queue.push_back(qso_match_key(c.qso));
    }
  }
  return d;
}

}  // namespace quiravel::bench
