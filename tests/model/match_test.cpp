/*
 * Checks how cards are paired with log entries, how listener reports are compared with what was on
 * the air, and which log entries count as answered. Small tables fix the limits and tie rules by
 * hand, with contacts placed at offsets from one base time. A randomized test then compares the
 * indexed matching with slow reference loops that scan the whole log for each card. Matches are
 * computed first and handed to log_answers, which depends on that list belonging to the same cards
 * and log.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "model/keys.hpp"
#include "model/match.hpp"

namespace quiravel {
namespace {

// Offsets in the tables count from here. In the fixed tables the card under test sits at offset 0,
// so a row's offset is also log time minus card time.
const DateTime T = make_date_time(2024, 3, 15, 12, 0, 0);

// The defaults describe a 20m USB contact, so a row spells out only what differs from the usual
// card.
struct Contact {
  const char* call;
  std::int64_t offset_secs;  // from T
  const char* band = "20m";
  const char* mode = "SSB";
  const char* submode = "USB";
};

Qso make_qso(const Contact& c) {
  Qso q;
  q.call = c.call;
  q.when = add_seconds(T, c.offset_secs);
  q.band = c.band;
  q.mode = c.mode;
  q.submode = c.submode;
  return q;
}

// Log entries start outside the outbox and cards keep their default status; tests that depend on
// either set it afterwards. Positions follow the order of the two lists, which the expected
// indexes rely on.
AccountData account(const std::vector<Contact>& log, const std::vector<Contact>& cards) {
  AccountData d;
  for (const Contact& c : log) d.log.push_back(LogEntry{make_qso(c), false});
  for (const Contact& c : cards) {
    Card card;
    card.qso = make_qso(c);
    d.cards.push_back(card);
  }
  return d;
}

// Same call, band and mode is Exact up to 60 minutes and TimeDiffers up to 2160. Another band or
// mode counts only within 60 minutes, and ranks between the two: a 40m entry 1 minute away beats a
// 20m entry 90 minutes away. Calls are compared with letter case.
TEST(Match, CardAgainstLogTable) {
  constexpr std::int64_t M = 60;
  const struct {
    const char* what;
    std::vector<Contact> log;
    // Holds the kind, whether the band and the mode differ, the log position, and log time minus
    // card time in minutes. Minutes are truncated toward zero, so -119 s gives -1 and -59 s gives
    // 0. An empty value means no match.
    LogMatch want;
  } rows[] = {
      {"empty log", {}, {}},
      {"60 minutes later", {{"N0CALL", 60 * M}}, {LogMatchKind::Exact, false, false, 0, 60}},
      {"61 minutes later", {{"N0CALL", 61 * M}}, {LogMatchKind::TimeDiffers, false, false, 0, 61}},
      {"2160 minutes later", {{"N0CALL", 2160 * M}}, {LogMatchKind::TimeDiffers, false, false, 0, 2160}},
      {"2161 minutes later", {{"N0CALL", 2161 * M}}, {}},
      {"59 s before", {{"N0CALL", -59}}, {LogMatchKind::Exact, false, false, 0, 0}},
      {"119 s before", {{"N0CALL", -119}}, {LogMatchKind::Exact, false, false, 0, -1}},
      {"61 s after", {{"N0CALL", 61}}, {LogMatchKind::Exact, false, false, 0, 1}},
      {"tie keeps the first in the log", {{"N0CALL", 5 * M}, {"N0CALL", -5 * M}}, {LogMatchKind::Exact, false, false, 0, 5}},
      {"tie the other way", {{"N0CALL", -5 * M}, {"N0CALL", 5 * M}}, {LogMatchKind::Exact, false, false, 0, -5}},
      {"closer replaces", {{"N0CALL", 7 * M}, {"N0CALL", -3 * M}}, {LogMatchKind::Exact, false, false, 1, -3}},
      {"exact beats a nearer other band", {{"N0CALL", M, "40m"}, {"N0CALL", 30 * M}}, {LogMatchKind::Exact, false, false, 1, 30}},
      {"other band beats a far same band",
       {{"N0CALL", M, "40m"}, {"N0CALL", 90 * M}},
       {LogMatchKind::BandModeDiffer, true, false, 0, 1}},
      {"other mode", {{"N0CALL", 10 * M, "20m", "CW", ""}}, {LogMatchKind::BandModeDiffer, false, true, 0, 10}},
      {"other band and mode", {{"N0CALL", -10 * M, "40m", "CW", ""}}, {LogMatchKind::BandModeDiffer, true, true, 0, -10}},
      {"LSB matches USB", {{"N0CALL", 0, "20m", "SSB", "LSB"}}, {LogMatchKind::Exact, false, false, 0, 0}},
      {"other band 61 minutes away", {{"N0CALL", 61 * M, "40m"}}, {}},
      {"nearer time-differs wins", {{"N0CALL", 200 * M}, {"N0CALL", -100 * M}}, {LogMatchKind::TimeDiffers, false, false, 1, -100}},
      {"letter case differs", {{"n0call", 0}}, {}},
      {"other call", {{"N0CALM", 0}}, {}},
  };
  for (const auto& r : rows) {
    const AccountData d = account(r.log, {{"N0CALL", 0}});
    const std::vector<LogMatch> got = match_cards_to_log(d);
    ASSERT_EQ(got.size(), 1u) << r.what;
    EXPECT_EQ(got[0], r.want) << r.what;
  }
}

// The hour is measured in exact time here, not in whole minutes: 3601 s is outside although it
// truncates to 60 minutes. The call in the log plays no part, since a report only asks who was on
// the air.
TEST(Match, SwlReportTable) {
  const struct {
    const char* what;
    std::vector<Contact> log;
    SwlMatch want;
  } rows[] = {
      {"empty log", {}, {SwlMatchKind::NotOnAir, 0, 0}},
      {"3600 s before", {{"K1ABC", -3600}}, {SwlMatchKind::OnAir, 0, -60}},
      {"3600 s after", {{"K1ABC", 3600}}, {SwlMatchKind::OnAir, 0, 60}},
      {"3601 s after", {{"K1ABC", 3601}}, {SwlMatchKind::NotOnAir, 0, 0}},
      {"3601 s before", {{"K1ABC", -3601}}, {SwlMatchKind::NotOnAir, 0, 0}},
      {"other band only", {{"K1ABC", 600, "40m"}}, {SwlMatchKind::OtherBandMode, 0, 10}},
      {"same band beats a nearer other band", {{"K1ABC", 60, "40m"}, {"G4XYZ", -3000}}, {SwlMatchKind::OnAir, 1, -50}},
      // On a tie the earlier time wins, whatever the log order.
      {"tie goes to the earlier time", {{"K1ABC", 300}, {"K1ABC", -300}}, {SwlMatchKind::OnAir, 1, -5}},
      {"equal times keep log order", {{"K1ABC", 300}, {"G4XYZ", 300}}, {SwlMatchKind::OnAir, 0, 5}},
  };
  for (const auto& r : rows) {
    // The second card is an ordinary one in every row and must come back as NotSwl, whatever the
    // log holds.
    const AccountData d = account(r.log, {{"SWL-1", 0}, {"N0CALL", 0}});
    const std::vector<SwlMatch> got = match_swl_reports(d);
    ASSERT_EQ(got.size(), 2u) << r.what;
    EXPECT_EQ(got[0], r.want) << r.what;
    EXPECT_EQ(got[1].kind, SwlMatchKind::NotSwl) << r.what;
  }
}

TEST(Match, WindowStartIndex) {
  // Each pair is a time and a log position, already in time order; the search needs that order.
  const std::vector<LogTime> sorted = {{add_seconds(T, -7200), 3}, {add_seconds(T, -3600), 0}, {add_seconds(T, -3600), 2},
                                       {add_seconds(T, 10), 1}};
  // The result is the first element at or after the given time minus the window. T - 3600 is
  // itself included, and the first of the two equal times is returned.
  EXPECT_EQ(window_start_index(sorted, T, 3600), 1u);
  // A window one second shorter starts after both equal times, so the next candidate is the one at
  // T + 10.
  EXPECT_EQ(window_start_index(sorted, T, 3599), 3u);
  // The window starts at T + 11, later than the last element, and the result is the size of the
  // list rather than an error.
  EXPECT_EQ(window_start_index(sorted, add_seconds(T, 3611), 3600), 4u);
  EXPECT_EQ(window_start_index(sorted, add_seconds(T, -9999), 0), 0u);
  EXPECT_EQ(window_start_index({}, T, 3600), 0u);
}

// The flag alone makes a card a report. Without it the call decides: no digit, as in XYZ, digits
// only at the end, as in ABC123, or a hyphen, as in N0CALL-1, all make it one. So does upper-case
// SWL inside ONSWLX1X, while lower-case swl1a does not. With slashes the longest part is judged,
// so N0CALL/P stays an ordinary call.
TEST(Match, SwlReportsAndCallParts) {
  const struct {
    const char* call;
    bool swl_flag;
    bool report;
  } rows[] = {
      {"N0CALL", true, true},    {"XYZ", false, true},       {"N0CALL-1", false, true},  {"ABC123", false, true},
      {"", false, true},         {"/", false, true},         {"//", false, true},        {"N0CALL", false, false},
      {"N0CALL/P", false, false}, {"EA/N0CALL", false, false}, {"N0CALL/QRP", false, false}, {"ONSWLX1X", false, true},
      {"swl1a", false, false},   {"AB1/CD", false, true},   {"AB1C/DE2F", false, false}, {"AB/CD2", false, true},
  };
  for (const auto& r : rows) {
    Card c;
    c.qso.call = r.call;
    c.swl = r.swl_flag;
    EXPECT_EQ(is_swl_report(c), r.report) << r.call;
  }
  EXPECT_EQ(longest_call_part("AB1/CD"), "AB1");
  // Both parts have four characters, and the later one wins the tie.
  EXPECT_EQ(longest_call_part("AB1C/DE2F"), "DE2F");
  EXPECT_EQ(longest_call_part(""), "");
  EXPECT_EQ(longest_call_part("/"), "");
  EXPECT_EQ(longest_call_part("EA8/"), "EA8");
}

// A Confirmed card answers its entry even outside the outbox. Unknown and Unconfirmed cards answer
// only an entry that is in the outbox, and a Gone card answers nothing.
TEST(Match, LogAnswersTable) {
  const struct {
    bool in_outbox;
    Status confirm;
    LogAnswer want;
  } rows[] = {
      {false, Status::Unconfirmed, LogAnswer::NeverSent}, {true, Status::Unconfirmed, LogAnswer::Answered},
      {true, Status::Unknown, LogAnswer::Answered},       {false, Status::Confirmed, LogAnswer::Answered},
      {true, Status::Gone, LogAnswer::NoAnswer},          {false, Status::Gone, LogAnswer::NeverSent},
  };
  for (const auto& r : rows) {
    // The card matches entry 1 exactly; entry 0 has another call and keeps its plain answer.
    AccountData d = account({{"K1ABC", 0}, {"N0CALL", 120}}, {{"N0CALL", 0}});
    // With no card of its own, this entry must stay NoAnswer in every row, which shows that the
    // card touches only the entry it matched.
    d.log[0].in_outbox = true;
    d.log[1].in_outbox = r.in_outbox;
    d.cards[0].confirm = r.confirm;
    const std::vector<LogAnswer> got = log_answers(d, match_cards_to_log(d));
    EXPECT_EQ(got, (std::vector<LogAnswer>{LogAnswer::NoAnswer, r.want})) << static_cast<int>(r.confirm) << r.in_outbox;
  }
  EXPECT_TRUE(log_answers(account({}, {{"N0CALL", 0}}), {}).empty());

  // A time-differs match answers nothing.
  AccountData d = account({{"N0CALL", 7200}}, {{"N0CALL", 0}});
  // Two hours is past the 60-minute limit. Confirmed is the strongest status, so only the kind of
  // match can keep the entry from being answered.
  d.cards[0].confirm = Status::Confirmed;
  EXPECT_EQ(log_answers(d, match_cards_to_log(d)), (std::vector<LogAnswer>{LogAnswer::NeverSent}));
}

// Lists built for other data must not be trusted: a short list, an index past the log.
TEST(Match, StaleListsAreSafe) {
  AccountData d = account({{"N0CALL", 0}}, {{"N0CALL", 0}, {"N0CALL", 0}});
  d.cards[0].confirm = Status::Confirmed;
  d.cards[1].confirm = Status::Confirmed;
  // One match for two cards, pointing at position 5 of a log with one entry. The first card
  // therefore has a bad index and the second has no match at all, so neither may count although
  // both are Confirmed.
  const std::vector<LogMatch> stale = {LogMatch{LogMatchKind::Exact, false, false, 5, 0}};
  EXPECT_EQ(log_answers(d, stale), (std::vector<LogAnswer>{LogAnswer::NeverSent}));
  EXPECT_EQ(log_match_at(stale, 1).kind, LogMatchKind::NotInLog);
  EXPECT_EQ(swl_match_at({}, 0).kind, SwlMatchKind::NotSwl);

  // Position 7 is past the log and is skipped; position 0 must still be tried and found.
  const std::vector<std::size_t> positions = {7, 0};
  EXPECT_EQ(match_card_to_log(d.cards[0], d.log, positions).kind, LogMatchKind::Exact);
}

// ---- randomized comparison with a plain reference -----------------------------------------

// Log time minus card time in nanoseconds; whole minutes truncated toward zero.
std::int64_t diff_nanos(const Qso& e, const Qso& c) {
  // Widening before the subtraction lets the nanosecond part go negative: an entry at 10.0 s
  // against a card at 9.5 s gives 1'000'000'000 - 500'000'000, half a second.
  return (e.when.secs - c.when.secs) * 1'000'000'000 + (static_cast<std::int64_t>(e.when.nanos) - c.when.nanos);
}
std::int64_t whole_minutes(std::int64_t nanos) { return nanos / 60'000'000'000; }

// Every log entry against every card, no index and no sort.
LogMatch reference_log_match(const Card& c, const LogList& log) {
  std::optional<std::pair<std::size_t, std::int64_t>> best[3];  // Exact, TimeDiffers, BandModeDiffer
  for (std::size_t p = 0; p < log.size(); ++p) {
    const Qso& e = log[p].qso;
    if (e.call != c.qso.call) continue;
    const std::int64_t m = whole_minutes(diff_nanos(e, c.qso));
    const std::int64_t a = std::abs(m);
    int slot = -1;
    if (e.band == c.qso.band && modes_match(e, c.qso)) {
      // The limits apply to truncated minutes, so an entry 60 minutes and 59 seconds away still
      // counts as 60 and is Exact.
      slot = a <= 60 ? 0 : (a <= 2160 ? 1 : -1);
    } else if (a <= 60) {
      slot = 2;
    }
    if (slot < 0) continue;
    auto& b = best[slot];
    // Only a strictly smaller distance replaces the held entry, so of +5 and -5 minutes the one
    // first in the log stays.
    if (!b || a < std::abs(b->second)) b = std::pair{p, m};
  }
  LogMatch r;
  // The slots are read in the order 0, 2, 1, because a nearby contact on another band or mode
  // ranks above the same band and mode hours away.
  if (best[0]) {
    r = {LogMatchKind::Exact, false, false, best[0]->first, best[0]->second};
  } else if (best[2]) {
    // The two flags are worked out again from the chosen entry. At least one is true, since slot 2
    // takes only entries that failed the band and mode test.
    const Qso& e = log[best[2]->first].qso;
    r = {LogMatchKind::BandModeDiffer, e.band != c.qso.band, !modes_match(e, c.qso), best[2]->first, best[2]->second};
  } else if (best[1]) {
    r = {LogMatchKind::TimeDiffers, false, false, best[1]->first, best[1]->second};
  }
  return r;
}

// Every log entry within an hour, whatever its call; ties go to the earlier time, then to the
// earlier log position.
SwlMatch reference_swl_match(const Card& c, const LogList& log) {
  if (!is_swl_report(c)) return {};
  std::optional<std::size_t> best[2];  // OnAir, OtherBandMode
  for (std::size_t p = 0; p < log.size(); ++p) {
    const Qso& e = log[p].qso;
    const std::int64_t d = diff_nanos(e, c.qso);
    // Compared in nanoseconds: an entry one nanosecond past the hour is out, although its whole
    // minutes would still read 60.
    if (d < -3'600'000'000'000 || d > 3'600'000'000'000) continue;
    auto& b = best[(e.band == c.qso.band && modes_match(e, c.qso)) ? 0 : 1];
    if (b) {
      const Qso& held = log[*b].qso;
      const std::int64_t a = std::abs(whole_minutes(d));
      const std::int64_t held_a = std::abs(whole_minutes(diff_nanos(held, c.qso)));
      // Distance is compared in whole minutes, so entries 301 s and 359 s after the card tie at 5
      // and the earlier one wins. At equal times the held entry stays, which keeps log order.
      if (a > held_a || (a == held_a && !(e.when < held.when))) continue;
    }
    b = p;
  }
  for (int k = 0; k < 2; ++k) {
    if (best[k]) {
      return {k == 0 ? SwlMatchKind::OnAir : SwlMatchKind::OtherBandMode, *best[k],
              whole_minutes(diff_nanos(log[*best[k]].qso, c.qso))};
    }
  }
  return {SwlMatchKind::NotOnAir, 0, 0};
}

// The seed is fixed, so a failing round comes back on the next run with the same standard library.
// Small sets of calls, bands and modes make collisions and ties frequent.
TEST(Match, AgreesWithPlainReference) {
  std::mt19937 rng(20240315);
  const auto pick = [&rng](auto const& list) { return list[std::uniform_int_distribution<std::size_t>(0, std::size(list) - 1)(rng)]; };
  // These are 60, 61, 2160 and 2161 minutes in seconds, on both sides of the card: the last minute
  // inside each limit and the first one outside.
  const std::int64_t edges[] = {0, 3600, -3600, 3660, -3660, 129600, -129600, 129660, -129660};
  const char* const calls[] = {"N0CALL", "K1ABC", "n0call"};
  const char* const card_calls[] = {"N0CALL", "K1ABC", "SWL-1", "I-1234"};
  const char* const bands[] = {"20m", "40m"};
  const std::pair<const char*, const char*> modes[] = {{"SSB", "USB"}, {"SSB", "LSB"}, {"SSB", ""}, {"", "USB"},
                                                       {"CW", ""},     {"MFSK", "FT8"}, {"", "FT8"}};
  // Zero is listed three times so that half the draws have no fraction and equal times stay
  // common. The other values move a difference just across a second or minute boundary.
  const std::uint32_t nanos[] = {0, 0, 0, 1, 500'000'000, 999'999'999};

  const auto random_qso = [&](const char* call, bool around_edge) {
    Qso q;
    q.call = call;
    // Up to 90 seconds either way in steps of 30. Log entries add this to one of the edges and
    // cards to T itself, so differences fall on both sides of each limit.
    const std::int64_t steps = std::uniform_int_distribution<std::int64_t>(-3, 3)(rng);
    q.when = add_seconds(T, (around_edge ? pick(edges) : 0) + 30 * steps);
    q.when.nanos = pick(nanos);
    q.band = pick(bands);
    const auto m = pick(modes);
    q.mode = m.first;
    q.submode = m.second;
    return q;
  };

  for (int round = 0; round < 3000; ++round) {
    AccountData d;
    const std::size_t log_size = std::uniform_int_distribution<std::size_t>(0, 24)(rng);
    for (std::size_t i = 0; i < log_size; ++i) {
      d.log.push_back(LogEntry{random_qso(pick(calls), true), std::bernoulli_distribution(0.5)(rng)});
    }
    if (round % 3 == 0) {  // a log kept in time order takes the path without a sort
      std::stable_sort(d.log.begin(), d.log.end(), [](const LogEntry& a, const LogEntry& b) { return a.qso.when < b.qso.when; });
    }
    const std::size_t card_count = std::uniform_int_distribution<std::size_t>(0, 12)(rng);
    for (std::size_t i = 0; i < card_count; ++i) {
      Card c;
      c.qso = random_qso(pick(card_calls), false);
      c.swl = std::bernoulli_distribution(0.1)(rng);
      c.confirm = static_cast<Status>(std::uniform_int_distribution<int>(0, 3)(rng));
      d.cards.push_back(c);
    }

    const std::vector<LogMatch> matches = match_cards_to_log(d);
    const std::vector<SwlMatch> swl = match_swl_reports(d);
    ASSERT_EQ(matches.size(), d.cards.size());
    ASSERT_EQ(swl.size(), d.cards.size());
    const LogIndex index(d.log);  // the forms that share one index agree
    ASSERT_EQ(match_cards_to_log(d.cards, d.log, index), matches);
    ASSERT_EQ(match_swl_reports(d.cards, d.log, index), swl);
    std::vector<LogAnswer> answers;
    // These are the answers with no cards at all. The loop below only ever raises an entry to
    // Answered, so the order of the cards and several cards on one entry make no difference.
    for (const LogEntry& e : d.log) answers.push_back(e.in_outbox ? LogAnswer::NoAnswer : LogAnswer::NeverSent);
    for (std::size_t i = 0; i < d.cards.size(); ++i) {
      const LogMatch want = reference_log_match(d.cards[i], d.log);
      ASSERT_EQ(matches[i], want) << "round " << round << " card " << i << " " << qso_match_key(d.cards[i].qso);
      ASSERT_EQ(swl[i], reference_swl_match(d.cards[i], d.log)) << "round " << round << " card " << i;
      const Status s = d.cards[i].confirm;
      // Unknown and Unconfirmed both pass the test against Gone and then need the outbox. The
      // index comes from the reference scan of this same log, so it is in range.
      if (want.kind == LogMatchKind::Exact &&
          (s == Status::Confirmed || (s != Status::Gone && d.log[want.index].in_outbox))) {
        answers[want.index] = LogAnswer::Answered;
      }
    }
    ASSERT_EQ(log_answers(d, matches), answers) << "round " << round;

  }
}

}  // namespace
}  // namespace quiravel
