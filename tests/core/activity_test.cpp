/*
 * Checks the activity log, the status line, the queue of images to fetch and the label of the
 * running job. The log runs newest first with a fixed limit, while the status line changes only
 * through the calls meant to set it. The queue tests load cards with replace_account_data and
 * refer to them by the match key of their contact, which links the queue, the cards and the card
 * being fetched.
 */
#include <thread>

#include "core_fixture.hpp"
#include "model/keys.hpp"

namespace quiravel::testing {
namespace {

using Activity = CoreTest;

TEST_F(Activity, LogKeepsTheNewest200AndTheStatusShowsTheLast) {
  auto shared = start();
  Locked st = shared->lock();
  // One more than the log holds. Even numbers go to the log only; odd ones, 201 included, also set
  // the status line.
  for (int i = 1; i <= 201; ++i) {
    clocks->advance(std::chrono::seconds(1));
    if (i % 2 == 0) {
      push_log(st, LogKind::Info, "m" + std::to_string(i));
    } else {
      push_log_and_status(st, i == 201 ? LogKind::Error : LogKind::Success, "m" + std::to_string(i));
    }
  }
  ASSERT_EQ(st->activity_log.size(), 200u);
  EXPECT_EQ(st->activity_log.front().text, "m201");
  EXPECT_EQ(st->activity_log.front().kind, LogKind::Error);
  EXPECT_EQ(st->activity_log.front().time, clocks->utc_now());
  EXPECT_EQ(st->activity_log[1].text, "m200");
  EXPECT_EQ(st->activity_log.back().text, "m2");  // m1 dropped
  ASSERT_TRUE(st->status_line);
  EXPECT_EQ(st->status_line->text, "m201");
  EXPECT_EQ(st->status_line->kind, LogKind::Error);
  EXPECT_EQ(st->status_line->shown_at, clocks->mono_now());

  // Reaches the log without touching the status line, which still shows m201.
  push_activity(st, LogKind::Success, "alone");
  EXPECT_EQ(st->activity_log.front().text, "alone");
  EXPECT_EQ(st->status_line->text, "m201");
}

// Equal arguments give equal match keys, which the test with two TWICE cards relies on.
Card card(std::string call, int minute) {
  Card c;
  c.qso.call = std::move(call);
  c.qso.when = make_date_time(2025, 1, 1, 10, static_cast<unsigned>(minute));
  c.qso.band = "20m";
  c.qso.mode = "FT8";
  return c;
}

TEST_F(Activity, QueueTakesOnlyNewKeysOfCardsWithoutImage) {
  auto shared = start();
  Locked st = shared->lock();
  AccountData d;
  d.cards = {card("HAS/IMAGE", 1), card("QUEUED", 2), card("FETCHING", 3), card("NEW", 4), card("ERR", 5),
             card("ERR2", 6)};
  d.cards[0].image = "/x.jpg";
  d.cards[4].image_error = "rifiutata";
  d.cards[4].alt_mode = true;
  d.cards[5].image_error = "rifiutata";
  // Collected now because `d` is moved into the state below.
  std::vector<std::string> card_keys;
  for (const Card& c : d.cards) card_keys.push_back(qso_match_key(c.qso));
  const auto key = [&card_keys](std::size_t i) { return card_keys[i]; };
  d.queue = {key(1)};
  const std::vector<std::string> keys = {"NOCARD|x", key(0), key(1), key(2), key(3), key(3), key(4)};
  replace_account_data(st, std::move(d));
  st->current_card_key = key(2);
  const auto version = st->data_version;

  // Of the seven keys only key(3) is added, and once: the others have no card, an image, a place
  // in the queue, a fetch under way or, for key(4), an error that needs a retry.
  EXPECT_EQ(queue_images(st, keys, false), 1u);
  EXPECT_EQ(st->account_data->queue, (KeyQueue{key(1), key(3)}));
  EXPECT_EQ(st->data_version, version + 1);
  EXPECT_TRUE(st->archive_dirty);
  EXPECT_TRUE(st->account_data->cards[4].image_error);

  // Nothing added: neither the version nor the mark move.
  st->archive_dirty = false;
  EXPECT_EQ(queue_images(st, keys, false), 0u);
  // Even a retry does not queue a card that has its image.
  EXPECT_FALSE(queue_image(st, key(0), true));
  EXPECT_EQ(st->data_version, version + 1);
  EXPECT_FALSE(st->archive_dirty);

  // A retry clears the error and the mode switch of the card it queues, and only of that one.
  EXPECT_TRUE(queue_image(st, key(4), true));
  EXPECT_EQ(st->account_data->queue.back(), key(4));
  EXPECT_FALSE(st->account_data->cards[4].image_error);
  EXPECT_FALSE(st->account_data->cards[4].alt_mode);
  EXPECT_TRUE(st->account_data->cards[5].image_error);
  EXPECT_TRUE(st->archive_dirty);
}

TEST_F(Activity, CardsSharingAKeyAreJudgedByTheFirst) {
  // Only a hand-edited archive holds two cards with one key. The chooser fetches for the
  // first of them; queueing for the second would be undone in every cycle, rewriting the
  // archive each time.
  auto shared = start();
  Locked st = shared->lock();
  AccountData d;
  d.cards = {card("TWICE", 1), card("TWICE", 1)};
  // The second card has no image, so looking at any card but the first would queue the key.
  d.cards[0].image = "/x.jpg";
  const std::string key = qso_match_key(d.cards[0].qso);
  replace_account_data(st, std::move(d));
  const auto version = st->data_version;
  EXPECT_FALSE(queue_image(st, key, false));
  EXPECT_TRUE(st->account_data->queue.empty());
  EXPECT_EQ(st->data_version, version);
}

TEST_F(Activity, JobLabelIsSetUnderTheLock) {
  auto shared = start();
  // set_job_label takes the lock itself, so this thread must not hold it until the worker has been
  // joined.
  std::thread worker([&] { set_job_label(*shared, "Scarico"); });
  worker.join();
  Locked st = shared->lock();
  EXPECT_EQ(st->job_label, "Scarico");
}

}  // namespace
}  // namespace quiravel::testing
