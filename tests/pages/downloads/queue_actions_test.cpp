// The image queue's decisions: how many cards the add button offers and which, the texts of a
// row, and the row actions acting on the key they were drawn for.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "pages/downloads/queue_actions.hpp"
#include "test_records/qso.hpp"

namespace quiravel {
namespace {

// The offer is the smaller of the matching cards and the room left in the batch: 200 - 150 leaves
// 50 of 80 matching. A queue already over the limit (250 of 200) must give 0, not an unsigned
// difference wrapped round to a huge number. With automatic queueing on, nothing is offered
// however much room there is.
TEST(CardsToAdd, RoomLeftInTheBatchAtMostMatching) {
  const struct {
    std::uint64_t left, queued, matching;
    bool auto_on;
    std::uint64_t offered;
  } cases[] = {{200, 150, 80, false, 50}, {200, 200, 80, false, 0}, {200, 250, 80, false, 0},
               {200, 10, 80, false, 80},  {200, 0, 80, true, 0},    {0, 0, 5, false, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(cards_to_add(c.left, c.queued, c.matching, c.auto_on), c.offered) << c.left << " " << c.queued;
}

TEST(TakeNewCandidateKeys, SkipsQueuedCardsAndStopsAtTheLimit) {
  CardList cards;
  for (unsigned i = 0; i < 5; ++i) {
    Card c;
    c.qso = testing::qso("K" + std::to_string(i), make_date_time(2024, 1, 2, 3, 4));
    cards.push_back(c);
  }
  // Expected keys are derived from the cards themselves, so the test does not depend on how a key
  // is spelled.
  const auto key = [&](std::size_t i) { return qso_match_key(cards[i].qso); };
  const std::vector<std::size_t> positions{4, 3, 2, 1, 0};
  // Positions are walked in the given order: 4 is taken, 3 is queued and skipped, 2 is taken, and
  // the limit of 2 ends the walk before 0.
  EXPECT_EQ(take_new_candidate_keys(positions, {3, 1}, 2, cards), (std::vector<std::string>{key(4), key(2)}));
  EXPECT_EQ(take_new_candidate_keys(positions, {0, 1, 2, 3, 4}, 3, cards), std::vector<std::string>{});
  EXPECT_EQ(take_new_candidate_keys(positions, {}, 0, cards), std::vector<std::string>{});
  // Position 9 lies past the five cards, so it is skipped instead of read, and position 0 still
  // gets its turn.
  EXPECT_EQ(take_new_candidate_keys({9, 0}, {}, 5, cards), std::vector<std::string>{key(0)});  // stale position
}

// The date is cut by position from the key's second field, so "2024" fills only the year and
// leaves "//24". Missing fields leave their separators in place, and a fifth field is ignored.
TEST(QueueRowText, SplitsTheKeyForItsRow) {
  const struct {
    const char* key;
    QueueRowText text;
  } cases[] = {{"IK1AA|202405011030|20m|FT8", {"IK1AA", "01/05/24   20m   FT8"}},
               {"IK1AA|2024|20m|FT8|X", {"IK1AA", "//24   20m   FT8"}},
               {"IK1AA", {"IK1AA", "//      "}},
               {"", {"", "//      "}}};
  for (const auto& c : cases) EXPECT_EQ(queue_row_text(c.key), c.text) << c.key;
}

class QueueRequests : public ::testing::Test {
 protected:
  QueueRequests() : shared_(CoreState{}, Services{}) {
    Locked state = shared_.lock();
    for (const char* k : {"A", "B", "C", "D", "E"}) state->account_data.edit().queue.push_back(k);
  }
  // Takes the lock itself and returns a copy, which is why the cases below close the block holding
  // their own lock before calling it.
  std::vector<std::string> queue() {
    Locked state = shared_.lock();
    return {state->account_data->queue.begin(), state->account_data->queue.end()};
  }
  SharedState shared_;
};

// The key decides and the drawn position may be stale. With both requests on D and C, moving D to
// the front shifts C from index 2 to 3, and removing C leaves D, A, B, E: two changes.
TEST_F(QueueRequests, MoveAndRemoveActOnTheKeyTheRowShowed) {
  const struct {
    QueueRowRequests requests;
    std::vector<std::string> after;
    std::size_t changes;
  } cases[] = {
      {{QueueRowRequest{4, "E"}, std::nullopt}, {"E", "A", "B", "C", "D"}, 1},
      {{std::nullopt, QueueRowRequest{1, "B"}}, {"A", "C", "D", "E"}, 1},
      // The worker took the front key since the row was drawn: the same card moves.
      {{QueueRowRequest{4, "D"}, std::nullopt}, {"D", "A", "B", "C", "E"}, 1},
      {{std::nullopt, QueueRowRequest{2, "B"}}, {"A", "C", "D", "E"}, 1},
      // A key that left the queue, or a front key, changes nothing.
      {{QueueRowRequest{1, "Z"}, QueueRowRequest{9, "Y"}}, {"A", "B", "C", "D", "E"}, 0},
      {{QueueRowRequest{0, "A"}, std::nullopt}, {"A", "B", "C", "D", "E"}, 0},
      {{QueueRowRequest{3, "D"}, QueueRowRequest{3, "C"}}, {"D", "A", "B", "E"}, 2},
  };
  for (const auto& c : cases) {
    {
      Locked state = shared_.lock();
      state->account_data.edit().queue = {"A", "B", "C", "D", "E"};
      // A known version and a clean archive flag per case let the checks below see exactly one
      // version step per change, and no save asked for when nothing changed.
      state->data_version = 1;
      state->archive_dirty = false;
      EXPECT_EQ(apply_queue_requests(state, c.requests), c.changes);
      EXPECT_EQ(state->data_version, 1 + c.changes);
      EXPECT_EQ(static_cast<bool>(state->archive_dirty), c.changes > 0);
    }
    EXPECT_EQ(queue(), c.after);
  }
}

TEST_F(QueueRequests, ClearEmptiesTheQueueOnce) {
  Locked state = shared_.lock();
  EXPECT_TRUE(clear_image_queue(state));
  EXPECT_TRUE(state->account_data->queue.empty());
  EXPECT_EQ(state->data_version, 2u);
  // Clearing an empty queue reports false and must leave the version alone.
  EXPECT_FALSE(clear_image_queue(state));
  EXPECT_EQ(state->data_version, 2u);
}

}  // namespace
}  // namespace quiravel
