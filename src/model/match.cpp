#include "model/match.hpp"

#include <algorithm>

#include "model/keys.hpp"
#include "model/parallel.hpp"
#include "model/prefetch.hpp"
#include "model/work_meter.hpp"

namespace quiravel {

namespace {

constexpr std::int64_t same_contact_minutes = 60;
constexpr std::int64_t time_differs_minutes = 2160;  // 36 hours
// Every entry whose minutes can lie within time_differs_minutes is within this many seconds.
constexpr std::int64_t time_differs_reach_secs = (time_differs_minutes + 1) * 60;

constexpr bool is_ascii_digit(char c) noexcept { return c >= '0' && c <= '9'; }

std::int64_t magnitude(std::int64_t m) noexcept { return m < 0 ? -m : m; }

// A candidate slot: keeps the offer nearest in time; between equally near offers, the one of
// lower rank (the earlier log position, or the earlier place in the time-sorted log), so the
// result does not depend on the order of the offers.
struct Slot {
  bool filled = false;
  std::size_t index = 0;
  std::int64_t minutes = 0;
  std::size_t rank = 0;

  void offer(std::size_t p, std::int64_t m, std::size_t r) noexcept {
    const std::int64_t a = magnitude(m), held = magnitude(minutes);
    if (!filled || a < held || (a == held && r < rank)) {
      filled = true;
      index = p;
      minutes = m;
      rank = r;
    }
  }
};

bool same_band_and_mode(const Qso& a, const Qso& b) noexcept { return a.band == b.band && modes_match(a, b); }

// The three slots of one card's comparison with the log entries of its call.
struct CardMatcher {
  const Qso& card;
  Slot exact, time_differs, band_mode;

  void consider(const Qso& e, std::size_t p) noexcept {
    const std::int64_t m = minutes_between(e.when, card.when);
    const std::int64_t a = magnitude(m);
    if (a > time_differs_minutes) return;
    if (same_band_and_mode(e, card)) {
      (a <= same_contact_minutes ? exact : time_differs).offer(p, m, p);
    } else if (a <= same_contact_minutes) {
      band_mode.offer(p, m, p);
    }
  }

  // Exact first, then a near contact on another band or mode, then a far one.
  LogMatch result(const LogList& log) const noexcept {
    LogMatch r;
    if (exact.filled) {
      r.kind = LogMatchKind::Exact;
      r.index = exact.index;
      r.minutes = exact.minutes;
    } else if (band_mode.filled) {
      const Qso& e = log[band_mode.index].qso;
      r.kind = LogMatchKind::BandModeDiffer;
      r.index = band_mode.index;
      r.minutes = band_mode.minutes;
      r.band_differs = e.band != card.band;
      r.mode_differs = !modes_match(e, card);
    } else if (time_differs.filled) {
      r.kind = LogMatchKind::TimeDiffers;
      r.index = time_differs.index;
      r.minutes = time_differs.minutes;
    }
    return r;
  }
};

// What `swl_match` reads of every card: whether it is a report.
void prefetch_swl_fields(const Card& c) noexcept {
  __builtin_prefetch(&c.swl);
  __builtin_prefetch(&c.qso.call);
}

// The air-time check of a listener's report.
SwlMatch report_match(const Card& c, const LogList& log, std::span<const LogTime> by_time) {
  // Walk outward from the report's time, always taking the nearer of the two sides next, so
  // entries come in order of distance. The first entry on the same band and mode settles the
  // distance to beat; entries after it can only tie (an equal whole-minute distance, where the
  // earlier place in the time-sorted log wins), so the walk ends as soon as they are farther.
  // Only a report with no such entry at all looks at every entry of its hour.
  const DateTime t = c.qso.when;
  const DateTime from = add_seconds(t, -swl_window_secs);
  const DateTime until = add_seconds(t, swl_window_secs);
  const auto centre = std::partition_point(by_time.begin(), by_time.end(), [&](const LogTime& e) { return e.when() < t; });
  std::size_t right = static_cast<std::size_t>(centre - by_time.begin());
  std::size_t left = right;  // the next entry on the left is left - 1
  const bool left_open = left > 0 && !(by_time[left - 1].when() < from);
  Slot on_air, other;
  bool more_left = left_open, more_right = right < by_time.size() && by_time[right].when() <= until;
  while (more_left || more_right) {
    bool take_left = more_left;
    if (more_left && more_right) {
      // Equal distances go left first: that side holds the earlier places.
      take_left = seconds_between(t, by_time[left - 1].when()) <= seconds_between(by_time[right].when(), t);
    }
    const std::size_t j = take_left ? left - 1 : right;
    const std::size_t p = by_time[j].position;
    const Qso& e = log[p].qso;
    const std::int64_t m = minutes_between(e.when, t);
    if (on_air.filled && magnitude(m) > magnitude(on_air.minutes)) break;
    (same_band_and_mode(e, c.qso) ? on_air : other).offer(p, m, j);
    if (take_left) {
      --left;
      more_left = left > 0 && !(by_time[left - 1].when() < from);
    } else {
      ++right;
      more_right = right < by_time.size() && by_time[right].when() <= until;
    }
  }
  if (on_air.filled) return SwlMatch{SwlMatchKind::OnAir, on_air.index, on_air.minutes};
  if (other.filled) return SwlMatch{SwlMatchKind::OtherBandMode, other.index, other.minutes};
  return SwlMatch{SwlMatchKind::NotOnAir, 0, 0};
}

SwlMatch swl_match(const Card& c, const LogList& log, std::span<const LogTime> by_time) {
  return is_swl_report(c) ? report_match(c, log, by_time) : SwlMatch{};
}

}  // namespace

std::int64_t minutes_between(DateTime a, DateTime b) noexcept { return seconds_between(a, b) / 60; }

LogMatch match_card_to_log(const Card& card, const LogList& log,
                           std::span<const std::size_t> positions) {
  CardMatcher m{card.qso, {}, {}, {}};
  for (const std::size_t p : positions) {
    if (p < log.size()) m.consider(log[p].qso, p);
  }
  return m.result(log);
}

namespace {

// Cards [begin, end) of `cards` compared with the indexed log, into the same places of `out`.
void match_card_range(const CardList& cards, const LogList& log, const LogIndex& index, std::vector<LogMatch>& out,
                      std::size_t begin, std::size_t end) {
  // Cards go in small batches so that the memory reads of one batch overlap: first every
  // card's part of the index, then the log entries near each card, then the comparisons.
  constexpr std::size_t batch = 16;
  std::uint32_t hashes[batch];
  std::span<const LogIndex::CallEntry> near[batch];
  for (std::size_t first = begin; first < end; first += batch) {
    const std::size_t n = std::min(batch, end - first);
    for (std::size_t k = 0; k < n; ++k) {
      if (first + batch + k < end) prefetch_call_and_time(cards[first + batch + k].qso);
      hashes[k] = call_hash(cards[first + k].qso.call);
      index.prefetch(hashes[k]);
    }
    for (std::size_t k = 0; k < n; ++k) {
      near[k] = index.entries_near(hashes[k], cards[first + k].qso.when, time_differs_reach_secs);
      bool any = false;
      for (const LogIndex::CallEntry& e : near[k]) {
        if (e.hash != hashes[k]) continue;
        prefetch_compared_fields(log[e.position].qso);
        any = true;
      }
      if (any) prefetch_compared_fields(cards[first + k].qso);  // band and modes only when needed
    }
    for (std::size_t k = 0; k < n; ++k) {
      const Qso& card = cards[first + k].qso;
      CardMatcher m{card, {}, {}, {}};
      for (const LogIndex::CallEntry& e : near[k]) {
        if (e.hash == hashes[k] && log[e.position].qso.call == card.call) m.consider(log[e.position].qso, e.position);
      }
      out[first + k] = m.result(log);
    }
  }
}

// The air-time check of every card against the log and its time-sorted pairs.
std::vector<SwlMatch> swl_matches(const CardList& cards, const LogList& log,
                                  std::span<const LogTime> by_time) {
  std::vector<SwlMatch> out(cards.size());
  for_each_range(cards.size(), cards_per_thread, [&](std::size_t, std::size_t begin, std::size_t end) {
    cards.for_each_run(begin, end, [&](const Card* run, std::size_t count, std::size_t at) {
      for (std::size_t j = 0; j < count; ++j) {
        if (j + records_ahead < count) prefetch_swl_fields(run[j + records_ahead]);
        out[at + j] = swl_match(run[j], log, by_time);
      }
    });
  });
  return out;
}

}  // namespace

std::vector<LogMatch> match_cards_to_log(const CardList& cards, const LogList& log, const LogIndex& index) {
  std::vector<LogMatch> out;
  match_cards_to_log(cards, log, index, out);
  return out;
}

void match_cards_to_log(const CardList& cards, const LogList& log, const LogIndex& index, std::vector<LogMatch>& out) {
  out.resize(cards.size());  // every element is written below
  for_each_range(cards.size(), cards_per_thread, [&](std::size_t, std::size_t begin, std::size_t end) {
    match_card_range(cards, log, index, out, begin, end);
  });
}

std::vector<LogMatch> match_cards_to_log(const AccountData& data) {
  return match_cards_to_log(data.cards, data.log, LogIndex(data.log));
}

std::vector<SwlMatch> match_swl_reports(const CardList& cards, const LogList& log, const LogIndex& index) {
  return swl_matches(cards, log, index.by_time());
}

void match_swl_reports(const CardList& cards, const LogList& log, const LogIndex& index,
                       std::span<const std::size_t> reports, std::vector<SwlMatch>& out) {
  out.assign(cards.size(), SwlMatch{});
  // Each report searches the log's times and reads the entries near its own: a few thousand
  // of them are worth a few threads.
  constexpr std::size_t reports_per_thread = 256;
  for_each_range(reports.size(), reports_per_thread, [&](std::size_t, std::size_t first, std::size_t last) {
    for (std::size_t k = first; k < last; ++k) {
      if (reports[k] < cards.size()) out[reports[k]] = report_match(cards[reports[k]], log, index.by_time());
    }
  });
}

std::vector<SwlMatch> match_swl_reports(const AccountData& data) {
  // The sort is needed only when some card is a report.
  const bool any = std::any_of(data.cards.begin(), data.cards.end(), [](const Card& c) { return is_swl_report(c); });
  return swl_matches(data.cards, data.log, any ? sorted_log_times(data.log) : std::vector<LogTime>{});
}

std::string_view longest_call_part(std::string_view call) noexcept {
  std::size_t best_start = 0, best_size = 0, start = 0;
  for (std::size_t i = 0; i <= call.size(); ++i) {
    if (i < call.size() && call[i] != '/') continue;
    if (i - start >= best_size) {  // the later piece wins a tie
      best_start = start;
      best_size = i - start;
    }
    start = i + 1;
  }
  return call.substr(best_start, best_size);
}

bool is_swl_report(const Card& card) noexcept {
  if (card.swl) return true;
  const std::string_view k = card.qso.call;
  for (std::size_t i = 0; i < k.size(); ++i) {
    if (k[i] == '-' || (k[i] == 'S' && k.substr(i, 3) == "SWL")) return true;
  }
  const std::string_view q = longest_call_part(k);
  if (!q.empty() && is_ascii_digit(q.back())) return true;
  return std::none_of(q.begin(), q.end(), is_ascii_digit);
}

std::vector<LogAnswer> log_answers(const AccountData& data, const std::vector<LogMatch>& matches) {
  return log_answers(data.cards, data.log, matches);
}

std::vector<LogAnswer> outbox_answers(const LogList& log) {
  std::vector<LogAnswer> out(log.size());
  for_each_range(log.size(), log_entries_per_thread, [&](std::size_t, std::size_t begin, std::size_t end) {
    log.for_each_run(begin, end, [&](const LogEntry* run, std::size_t count, std::size_t at) {
      for (std::size_t j = 0; j < count; ++j) {
        if (j + records_ahead < count) __builtin_prefetch(&run[j + records_ahead].in_outbox);
        out[at + j] = run[j].in_outbox ? LogAnswer::NoAnswer : LogAnswer::NeverSent;
      }
    });
  });
  return out;
}

void add_card_answer(std::vector<LogAnswer>& answers, const LogMatch& match, Status card) noexcept {
  if (match.kind != LogMatchKind::Exact || match.index >= answers.size()) return;
  LogAnswer& a = answers[match.index];
  switch (card) {
    case Status::Confirmed:
      a = LogAnswer::Answered;
      break;
    case Status::Unknown:
    case Status::Unconfirmed:
      // NoAnswer so far means the entry is in the outbox (and Answered stays Answered).
      if (a == LogAnswer::NoAnswer) a = LogAnswer::Answered;
      break;
    case Status::Gone:
      break;
  }
}

std::vector<LogAnswer> log_answers(const CardList& cards, const LogList& log, const std::vector<LogMatch>& matches) {
  std::vector<LogAnswer> out = outbox_answers(log);
  cards.for_each_run(0, std::min(cards.size(), matches.size()), [&](const Card* run, std::size_t count, std::size_t at) {
    for (std::size_t j = 0; j < count; ++j) {
      if (j + records_ahead < count) __builtin_prefetch(&run[j + records_ahead].confirm);
      add_card_answer(out, matches[at + j], run[j].confirm);
    }
  });
  return out;
}

CardComparisons compare_cards_with_log(const CardList& cards, const LogList& log, const LogIndex& index) {
  work_meter::walked(cards.size() + log.size());
  CardComparisons out;
  out.log_matches = match_cards_to_log(cards, log, index);
  out.answers = log_answers(cards, log, out.log_matches);
  out.swl_matches = match_swl_reports(cards, log, index);
  return out;
}

LogMatch log_match_at(const std::vector<LogMatch>& matches, std::size_t card) noexcept {
  return card < matches.size() ? matches[card] : LogMatch{};
}

SwlMatch swl_match_at(const std::vector<SwlMatch>& matches, std::size_t card) noexcept {
  return card < matches.size() ? matches[card] : SwlMatch{};
}

}  // namespace quiravel
