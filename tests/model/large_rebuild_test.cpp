// Accounts large enough that the rebuild splits its work across threads give the same answers
// as plain, one-card-at-a-time computations (the splits must not lose a run of the log, a
// bucket count or a card at a boundary).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "model/groups.hpp"
#include "model/log_index.hpp"
#include "model/match.hpp"

namespace quiravel {
namespace {

struct Account {
  LogList log;
  CardList cards;
};

Account make_account() {
  std::mt19937_64 rng(77);
  const auto below = [&rng](std::uint64_t n) { return static_cast<std::size_t>(rng() % n); };
  static const char* const bands[] = {"20m", "40m"};
  static const char* const modes[][2] = {{"SSB", "USB"}, {"SSB", ""}, {"CW", ""}, {"MFSK", "FT8"}};
  std::vector<std::string> calls;
  for (int i = 0; i < 3000; ++i) calls.push_back("K" + std::to_string(i) + "AB");
  Account a;
  // Imports, each in time order, that overlap in time: several runs, some of them starting
  // exactly where the work is split between two or four threads.
  DateTime t = make_date_time(2020, 1, 1);
  for (std::size_t i = 0; i < 140'000; ++i) {
    if (i % 35'000 == 0 || i == 52'501) t = add_seconds(make_date_time(2020, 1, 1), static_cast<std::int64_t>(below(86400)));
    t = add_seconds(t, static_cast<std::int64_t>(30 * (1 + below(4))));
    LogEntry e;
    e.qso.call = calls[below(calls.size())];
    e.qso.when = t;
    e.qso.band = bands[below(2)];
    const auto& m = modes[below(4)];
    e.qso.mode = m[0];
    e.qso.submode = m[1];
    e.in_outbox = below(2) == 0;
    a.log.push_back(std::move(e));
  }
  for (std::size_t i = 0; i < 30'000; ++i) {
    Card c;
    c.qso = a.log[below(a.log.size())].qso;
    c.qso.when = add_seconds(c.qso.when, static_cast<std::int64_t>(below(7200)) - 3600);
    if (below(3) == 0) c.qso.band = bands[below(2)];
    if (below(10) == 0) c.qso.call = "SWL-" + std::to_string(i);
    c.confirm = static_cast<Status>(below(4));
    a.cards.push_back(std::move(c));
  }
  return a;
}

TEST(LargeRebuild, SplitWorkMatchesPlainResults) {
  const Account a = make_account();
  const LogIndex index(a.log);

  // The time order is the stable sort of the log by time.
  std::vector<LogTime> expected;
  for (std::size_t p = 0; p < a.log.size(); ++p) expected.emplace_back(a.log[p].qso.when, p);
  std::stable_sort(expected.begin(), expected.end(), [](const LogTime& x, const LogTime& y) { return x.when() < y.when(); });
  ASSERT_EQ(index.by_time(), expected);

  // Every card's comparison equals the one-card form over every entry of its call.
  std::map<std::string, std::vector<std::size_t>> by_call;
  for (std::size_t p = 0; p < a.log.size(); ++p) by_call[a.log[p].qso.call].push_back(p);
  const std::vector<LogMatch> matches = match_cards_to_log(a.cards, a.log, index);
  ASSERT_EQ(matches.size(), a.cards.size());
  for (std::size_t i = 0; i < a.cards.size(); ++i) {
    const auto it = by_call.find(a.cards[i].qso.call);
    const std::vector<std::size_t> none;
    ASSERT_EQ(matches[i], match_card_to_log(a.cards[i], a.log, it == by_call.end() ? none : it->second)) << i;
  }

  // The split forms agree with the forms that build everything themselves.
  EXPECT_EQ(match_swl_reports(a.cards, a.log, index), match_swl_reports(AccountData{a.cards, a.log, {}, {}, {}}));

  const std::vector<SwlMatch> swl = match_swl_reports(a.cards, a.log, index);
  for (const CardPage page : {CardPage::ToConfirm, CardPage::SwlReports, CardPage::Inbox}) {
    const std::vector<std::uint64_t> counts = card_group_counts(page, 0, card_group_count, a.cards, matches, swl);
    for (std::size_t g = 0; g < card_group_count; ++g) {
      std::uint64_t plain = 0;
      for (std::size_t i = 0; i < a.cards.size(); ++i) plain += card_in_group(page, g, a.cards, i, matches, swl);
      EXPECT_EQ(counts[g], plain) << "page " << static_cast<int>(page) << " group " << g;
    }
  }

  const AccountData data{a.cards, a.log, {}, {}, {}};
  const std::vector<LogAnswer> answers = log_answers(data, matches);
  ASSERT_EQ(answers.size(), a.log.size());
  for (std::size_t p = 0; p < a.log.size(); p += 997) {
    bool exact_confirmed = false, exact_waiting = false;
    for (std::size_t i = 0; i < a.cards.size(); ++i) {
      if (matches[i].kind != LogMatchKind::Exact || matches[i].index != p) continue;
      exact_confirmed |= a.cards[i].confirm == Status::Confirmed;
      exact_waiting |= a.cards[i].confirm == Status::Unknown || a.cards[i].confirm == Status::Unconfirmed;
    }
    const LogAnswer want = exact_confirmed || (exact_waiting && a.log[p].in_outbox) ? LogAnswer::Answered
                           : a.log[p].in_outbox                                    ? LogAnswer::NoAnswer
                                                                                   : LogAnswer::NeverSent;
    EXPECT_EQ(answers[p], want) << p;
  }
}

}  // namespace
}  // namespace quiravel
