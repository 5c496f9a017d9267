#include <gtest/gtest.h>

#include "model/keys.hpp"
#include "test_records/qso.hpp"
#include "ui/page_cache.hpp"

namespace quiravel {
namespace {

using testing::qso;

Card card(std::string call, unsigned minute, Status status = Status::Unconfirmed) {
  Card c;
  c.qso = qso(std::move(call), make_date_time(2024, 5, 1, 10, minute));
  c.confirm = status;
  return c;
}

class PageCacheTest : public ::testing::Test {
 protected:
  // Changes the account's data as the program does: through edit(), then a new version.
  void change(const std::function<void(AccountData&)>& f, bool bump = true) {
    Locked state = shared.lock();
    f(state->account_data.edit());
    if (bump) state->data_version += 1;
  }
  void refresh() {
    Locked state = shared.lock();
    refresh_page_cache(cache, state);
  }

  SharedState shared{CoreState{}, Services{}};
  PageCache cache;
};

TEST_F(PageCacheTest, EmptyAccountGivesEmptyListsOnTheFirstFrame) {
  refresh();
  EXPECT_EQ(cache.version_seen, 1U);
  EXPECT_TRUE(cache.log_matches.empty());
  EXPECT_TRUE(cache.answers.empty());
  EXPECT_TRUE(cache.swl_matches.empty());
  EXPECT_TRUE(cache.queued_cards.empty());
  EXPECT_EQ(cache.to_confirm_count, 0U);
  EXPECT_EQ(cache.swl_to_confirm_count, 0U);
}

TEST_F(PageCacheTest, CountsAndListsFollowTheCards) {
  change([](AccountData& d) {
    d.log.push_back(LogEntry{qso("IK1AAA", make_date_time(2024, 5, 1, 10, 0)), true});
    d.log.push_back(LogEntry{qso("DL1BBB", make_date_time(2024, 5, 1, 11, 0)), false});
    d.cards.push_back(card("IK1AAA", 0));                 // to confirm, in the log
    d.cards.push_back(card("IK1SWL", 5));                 // "SWL" in the call: a report
    d.cards.push_back(card("F5CCC", 10));                 // to confirm
    d.cards.push_back(card("F5DDD", 15));
    d.cards.back().sent_at = make_instant(2024, 5, 2);    // already confirmed from here
    d.cards.push_back(card("F5EEE", 20));
    d.cards.back().ignored = true;
    d.cards.push_back(card("F5FFF", 25, Status::Confirmed));
    d.cards.back().image = "esempio";
    d.cards.push_back(card("ONL1234", 30, Status::Unknown));
    d.cards.back().image = "/cartoline/ONL1234.png";
  });
  refresh();
  EXPECT_EQ(cache.to_confirm_count, 2U);
  EXPECT_EQ(cache.swl_to_confirm_count, 1U);
  EXPECT_EQ(cache.with_image_count, 2U);
  Locked state = shared.lock();
  const AccountData& d = *state->account_data;
  // The same lists as the comparisons give on their own.
  EXPECT_EQ(cache.log_matches, match_cards_to_log(d));
  EXPECT_EQ(cache.swl_matches, match_swl_reports(d));
  EXPECT_EQ(cache.answers, log_answers(d, cache.log_matches));
  EXPECT_EQ(cache.log_matches[0].kind, LogMatchKind::Exact);
  EXPECT_EQ(cache.answers.size(), 2U);
}

TEST_F(PageCacheTest, QueuedCardsAreTheLastCardOfEachQueuedKey) {
  change([](AccountData& d) {
    d.cards = {card("IK1AAA", 0), card("IK1BBB", 1), card("IK1AAA", 0), card("IK1CCC", 2), card("IK1|DDD", 3),
               card("IK1CCC", 2)};
    d.cards[3].qso.band = "40m";  // the same call and time on another band is another contact
    d.cards[5].qso.submode = "USB";  // read as SSB: the same key as a plain SSB contact
    d.queue = {qso_match_key(d.cards[0].qso), "GONE|202401010000|20m|SSB", qso_match_key(d.cards[5].qso),
               qso_match_key(d.cards[4].qso), "IK1AAA|202405011000|20m|SSB|"};
  });
  refresh();
  // The key index of the cards names the same positions.
  std::unordered_set<std::size_t> expected;
  {
    Locked state = shared.lock();
    const KeyMap index = card_key_index(state->account_data->cards);
    for (const std::string& key : state->account_data->queue) {
      if (const auto it = index.find(key); it != index.end()) expected.insert(it->second);
    }
  }
  EXPECT_EQ(expected, (std::unordered_set<std::size_t>{2, 4, 5}));
  EXPECT_EQ(cache.queued_cards, expected);
}

TEST_F(PageCacheTest, LargeAccountsGiveTheSameAnswerOnSeveralThreads) {
  // Enough cards for the pass over them to be split and run beside the comparisons, with a
  // key given twice far apart, so the later card must win across the parts.
  constexpr std::size_t count = 20'000;
  change([](AccountData& d) {
    for (std::size_t i = 0; i < count; ++i) {
      d.cards.push_back(card("I" + std::to_string(i % 6000) + "X", static_cast<unsigned>(i % 60)));
      d.cards.back().confirm = i % 3 == 0 ? Status::Unconfirmed : Status::Confirmed;
      if (i % 97 == 0) d.queue.push_back(qso_match_key(d.cards.back().qso));
    }
  });
  refresh();
  Locked state = shared.lock();
  const AccountData& d = *state->account_data;
  const KeyMap index = card_key_index(d.cards);
  std::unordered_set<std::size_t> expected;
  for (const std::string& key : d.queue) expected.insert(index.at(key));
  EXPECT_TRUE(expected.contains(18'000));  // card 0's key again, the last time
  EXPECT_EQ(cache.queued_cards, expected);
  std::uint64_t to_confirm = 0;
  for (const Card& c : d.cards) to_confirm += is_still_to_confirm(c);
  EXPECT_EQ(cache.to_confirm_count, to_confirm);
}

TEST_F(PageCacheTest, RebuiltOnlyWhenTheVersionMoves) {
  refresh();
  change([](AccountData& d) { d.cards.push_back(card("IK1AAA", 0)); }, false);
  refresh();
  EXPECT_TRUE(cache.log_matches.empty());  // a change without a new version is not seen
  EXPECT_EQ(cache.to_confirm_count, 0U);
  change([](AccountData& d) { d.cards.push_back(card("IK1BBB", 1)); });
  refresh();
  EXPECT_EQ(cache.log_matches.size(), 2U);
  EXPECT_EQ(cache.swl_matches.size(), 2U);
  EXPECT_EQ(cache.to_confirm_count, 2U);
}

}  // namespace
}  // namespace quiravel
