#pragma once
// A large account for the window's benchmarks: a station log worked over several years and
// the cards received for it (most answer a logged contact, some are logged differently by the
// other side, some are unknown to the log, a tenth are listeners' reports), with part of the
// image queue filled. The same seed gives the same account.

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "model/keys.hpp"
#include "model/records.hpp"
#include "model/time.hpp"

namespace quiravel::bench {

struct LargeAccountShape {
  std::size_t cards = 50'000;
  std::size_t log_entries = 200'000;
  std::size_t queued = 2'000;  // cards without an image whose key is queued
  std::uint64_t seed = 4242;
};

inline AccountData make_large_account(const LargeAccountShape& shape = {}) {
  std::mt19937_64 rng(shape.seed);
  const auto pick = [&rng](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  const auto percent = [&rng] { return static_cast<unsigned>(rng() % 100); };

  static constexpr const char* heads[] = {"IK", "IZ", "I", "DL", "F", "G", "EA", "K", "W", "JA", "VK", "OH", "SP", "HA"};
  static constexpr const char* bands[] = {"80m", "40m", "30m", "20m", "17m", "15m", "12m", "10m", "6m", "2m"};
  static constexpr const char* modes[][2] = {{"SSB", "USB"}, {"SSB", "LSB"}, {"CW", ""}, {"FT8", ""},
                                             {"MFSK", "FT4"}, {"RTTY", ""}, {"PSK", "PSK31"}};
  std::vector<std::string> stations(shape.log_entries / 3 + 1);
  for (std::string& s : stations) {
    s = heads[pick(std::size(heads))] + std::to_string(pick(10));
    for (std::size_t k = 0, n = 1 + pick(3); k < n; ++k) s += static_cast<char>('A' + pick(26));
  }
  const auto set_band_mode = [&](Qso& q) {
    const auto& m = modes[pick(std::size(modes))];
    q.band = bands[pick(std::size(bands))];
    q.mode = m[0];
    q.submode = m[1];
  };

  AccountData data;
  data.log.reserve(shape.log_entries);
  DateTime when = make_date_time(2019, 1, 1);
  for (std::size_t i = 0; i < shape.log_entries; ++i) {
    // Sessions of contacts a few minutes apart, with gaps of hours or days between them.
    when = add_seconds(when, percent() < 4 ? 3600 * static_cast<std::int64_t>(1 + pick(72)) : 60 * static_cast<std::int64_t>(1 + pick(5)));
    LogEntry e;
    // A few stations are worked again and again.
    const std::size_t r = pick(stations.size());
    e.qso.call = stations[percent() < 30 ? r % 200 : r];
    e.qso.when = when;
    set_band_mode(e.qso);
    e.qso.rst_sent = "599";
    e.in_outbox = percent() < 85;
    data.log.push_back(std::move(e));
  }

  data.cards.reserve(shape.cards);
  for (std::size_t i = 0; i < shape.cards; ++i) {
    Card c;
    const unsigned kind = percent();
    if (kind < 75 && !data.log.empty()) {
      c.qso = data.log[pick(data.log.size())].qso;
      const unsigned twist = percent();
      if (twist < 6) c.qso.when = add_seconds(c.qso.when, 3600 * static_cast<std::int64_t>(2 + pick(20)));
      else if (twist < 10) set_band_mode(c.qso);
    } else if (kind < 90 || data.log.empty()) {
      c.qso.call = stations[pick(stations.size())];
      c.qso.when = add_seconds(make_date_time(2019, 1, 1), 60 * static_cast<std::int64_t>(pick(3'000'000)));
      set_band_mode(c.qso);
    } else {
      c.qso = data.log[pick(data.log.size())].qso;
      c.qso.call = (percent() < 50 ? "SWL-" : "ONL") + std::to_string(1000 + pick(9000));
      c.qso.when = add_seconds(c.qso.when, 60 * (static_cast<std::int64_t>(pick(120)) - 60));
      c.swl = percent() < 50;
    }
    const unsigned state = percent();
    c.confirm = state < 55 ? Status::Confirmed : state < 90 ? Status::Unconfirmed : state < 96 ? Status::Unknown : Status::Gone;
    c.ignored = percent() < 3;
    if (percent() < 4) c.sent_at = make_instant(2025, 1, 10);
    if (percent() < 70) c.image = "/home/op/Cartoline eQSL/" + std::to_string(i) + ".jpg";
    data.cards.push_back(std::move(c));
  }
  for (std::size_t i = 0; i < data.cards.size() && data.queue.size() < shape.queued; ++i) {
    if (!data.cards[i].image) data.queue.push_back(qso_match_key(data.cards[i].qso));
  }
  return data;
}

}  // namespace quiravel::bench
