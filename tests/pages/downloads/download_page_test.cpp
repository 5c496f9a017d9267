// The download page in headless frames: filling the queue from the filter, the row actions,
// emptying it, the filter's writes, starting and stopping the automatic download with the
// worker's choices following, and the activity log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_harness.hpp"
#include "core/accounts.hpp"
#include "core/activity.hpp"
#include "jobs/chooser.hpp"
#include "jobs/worker.hpp"
#include "pace/pace.hpp"
#include "pages/downloads/activity_log_view.hpp"

namespace quiravel {
namespace {

using testing::AppHarness;

// Tall enough that the queue and the log are in view without scrolling.
AppHarness downloads_page() {
  return AppHarness(std::string("coda"), std::nullopt, testing::DriverOptions{{1280.0f, 1800.0f}});
}

// The cards are made from the index alone, so a second call starts again at IK0AA and repeats the
// first call's cards; tests that call it twice pass another band to keep the match keys apart. A
// higher index means a newer contact.
void add_cards(AppHarness& h, unsigned count, std::string band = "20m") {
  h.with_state([&](Locked& state) {
    AccountData& data = state->account_data.edit();
    for (unsigned i = 0; i < count; ++i) {
      Card c = testing::pending_card("IK" + std::to_string(i) + "AA", i);
      c.qso.band = band;
      data.cards.push_back(c);
    }
    // The filter's option lists are cached against this number. Without the step the page could go
    // on showing the counts from before the cards were added.
    ++state->data_version;
    return 0;
  });
}

// Copies the keys out while the state is locked, so the comparisons can run after the lock is
// released.
std::vector<std::string> queue(AppHarness& h) {
  return h.with_state([](Locked& state) {
    return std::vector<std::string>(state->account_data->queue.begin(), state->account_data->queue.end());
  });
}

// The position is the one in the card list, not in the queue. Cards are appended, so within one
// add_cards call the last position is the newest contact.
std::string key_of(AppHarness& h, std::size_t card) {
  return h.with_state([&](Locked& state) { return qso_match_key(state->account_data->cards[card].qso); });
}

TEST(DownloadPage, QueueFilledFromTheFilterReorderedShortenedAndEmptied) {
  AppHarness h = downloads_page();
  add_cards(h, 5);
  h.driver.step(2);
  EXPECT_EQ(h.driver.widgets().find_label("Svuota"), nullptr);

  // The button's label carries the number of cards it offers, so finding it by this text also
  // checks the count.
  ASSERT_TRUE(h.driver.click("Aggiungi 5 dal filtro"));
  h.driver.step();
  // Newest contact first, as the filter orders them.
  EXPECT_EQ(queue(h), (std::vector<std::string>{key_of(h, 4), key_of(h, 3), key_of(h, 2), key_of(h, 1), key_of(h, 0)}));
  // Queued cards still count as matching: the button stays, and adds nothing more.
  const std::vector<std::string> full = queue(h);
  ASSERT_TRUE(h.driver.click("Aggiungi 5 dal filtro"));
  h.driver.step();
  EXPECT_EQ(queue(h), full);

  // The first row has no "In cima"; the one on row 4 puts that card first.
  const auto tops = h.driver.widgets().all_with_label("In cima");
  // Five rows give four buttons, so tops[0] belongs to row 2 and tops[2] to row 4. With the queue
  // at 4, 3, 2, 1, 0 that row holds card 1, and the move gives 1, 4, 3, 2, 0: the others keep
  // their order.
  ASSERT_EQ(tops.size(), 4u);
  h.driver.click_at(tops[2]->centre());
  h.driver.step();
  EXPECT_EQ(queue(h), (std::vector<std::string>{key_of(h, 1), key_of(h, 4), key_of(h, 3), key_of(h, 2), key_of(h, 0)}));

  const auto removes = h.driver.widgets().all_with_label("Togli");
  // Unlike "In cima", this button is on the first row too, so index and row agree: removes[4] is
  // the last row, card 0.
  ASSERT_EQ(removes.size(), 5u);
  h.driver.click_at(removes[4]->centre());
  h.driver.step();
  EXPECT_EQ(queue(h), (std::vector<std::string>{key_of(h, 1), key_of(h, 4), key_of(h, 3), key_of(h, 2)}));

  ASSERT_TRUE(h.driver.click("Svuota"));
  h.driver.step();
  EXPECT_TRUE(queue(h).empty());
  EXPECT_TRUE(h.with_state([](Locked& state) { return state->archive_dirty; }));
}

TEST(DownloadPage, AddButtonOffersTheRoomLeftInTheBatchAndSkipsQueuedCards) {
  AppHarness h = downloads_page();
  add_cards(h, 30);
  h.with_state([&](Locked& state) {
    state->settings.rules.batch = 20;
    // Five downloads between 100 and 96 seconds ago, recorded oldest first and recent enough to
    // count against the current batch.
    for (int i = 0; i < 5; ++i) record_download(state->pacer, add_seconds(h.clocks->utc_now(), -100 + i));
    // The filter would offer this card first. Queuing it beforehand makes the fill meet a
    // duplicate at once: the result must be 29, 28, 27 and so on, not 29, 29, 28.
    state->account_data.edit().queue.push_back(qso_match_key(state->account_data->cards[29].qso));  // the newest
    ++state->data_version;
    return 0;
  });
  h.driver.step(2);
  // 20 in the batch, 5 used, 1 queued: room for 14.
  ASSERT_TRUE(h.driver.click("Aggiungi 14 dal filtro"));
  h.driver.step();
  const std::vector<std::string> q = queue(h);
  // The queued card plus 14 new ones. The size is asserted before q[1] is read.
  ASSERT_EQ(q.size(), 15u);
  EXPECT_EQ(q[1], key_of(h, 28));  // the queued card was skipped, not added twice
}

TEST(DownloadPage, FilterChangeEmptiesTheQueueOnlyWhileAutomatic) {
  for (const bool auto_on : {false, true}) {
    AppHarness h = downloads_page();
    add_cards(h, 2, "20m");
    add_cards(h, 3, "40m");
    h.with_state([&](Locked& state) {
      state->settings.auto_download = auto_on;
      // The queued card is on 20m, so the 40m filter chosen below no longer matches it. In the
      // manual case it must stay queued all the same.
      state->account_data.edit().queue.push_back(qso_match_key(state->account_data->cards[0].qso));
      return 0;
    });
    h.driver.step(2);
    // Read after the setup and just before the click, so the later comparison measures the filter
    // change alone.
    const std::uint64_t version = h.with_state([](Locked& state) { return state->data_version; });
    ASSERT_TRUE(h.driver.click("40m  3"));
    h.driver.step();
    h.with_state([&](Locked& state) {
      EXPECT_EQ(state->settings.filter.bands, std::set<std::string>{"40m"});
      EXPECT_TRUE(state->settings_dirty);
      EXPECT_EQ(state->account_data->queue.size(), auto_on ? 0u : 1u);
      // Emptying the queue raises the version by one; a filter change that leaves the queue alone
      // changes the settings but not the version.
      EXPECT_EQ(state->data_version, version + (auto_on ? 1 : 0));
      return 0;
    });
    ASSERT_TRUE(h.app.filter_options);
    // Only the matching count follows the filter. The count without an image still covers both
    // bands, 2 + 3, which is also why the label "40m  3" can be found again after the click.
    EXPECT_EQ(h.app.filter_options->matching, 3u);
    EXPECT_EQ(h.app.filter_options->without_image, 5u);
    EXPECT_EQ(h.driver.widget("40m  3").checked, true);
  }
}

TEST(DownloadPage, StartAndStopTheAutomaticDownloadAndTheWorkerFollows) {
  AppHarness h = downloads_page();
  add_cards(h, 25);
  h.with_state([](Locked& state) {
    // Begins paused, to show that starting the automatic download also lifts the pause.
    state->settings.paused = true;
    return 0;
  });
  h.driver.step(2);
  ASSERT_TRUE(h.driver.click("Avvia lo scaricamento automatico"));
  h.driver.step();
  h.with_state([&](Locked& state) {
    EXPECT_TRUE(state->settings.auto_download);
    EXPECT_FALSE(state->settings.paused);
    EXPECT_EQ(state->auto_run, 25u);
    EXPECT_EQ(state->activity_log.front().text, "Scaricamento automatico avviato: lascia il programma aperto.");
    EXPECT_TRUE(keep_awake_wish(*state));
    // The worker refills the empty queue and takes the newest card.
    const Instant now = h.clocks->utc_now();
    // The test plays the worker's part by asking for the next job itself, under the same lock. The
    // job is chosen but never carried out.
    const auto job = choose_next_job(state, now, h.clocks->local_hour(now));
    EXPECT_TRUE(job && std::holds_alternative<FetchImage>(*job));
    EXPECT_EQ(state->account_data->queue.size(), 20u);  // a key leaves when its image is stored
    EXPECT_EQ(state->current_card_key, qso_match_key(state->account_data->cards[24].qso));
    // As the chosen job never runs, nothing else would clear these two marks, and the state would
    // go on looking as if a request were under way.
    state->job_label.reset();
    state->current_card_key.reset();
    return 0;
  });
  h.driver.step();
  EXPECT_EQ(h.driver.widgets().find_label("Aggiungi 1 dal filtro"), nullptr);  // never while automatic

  ASSERT_TRUE(h.driver.click("Ferma lo scaricamento automatico"));
  h.driver.step();
  // Longer than the default gap of 12 seconds between requests, so that the pace does not hold
  // back the next choice.
  h.clocks->advance(std::chrono::seconds(30));
  h.with_state([&](Locked& state) {
    EXPECT_FALSE(state->settings.auto_download);
    // No run is an empty value, not a count of zero.
    EXPECT_EQ(state->auto_run, std::nullopt);
    EXPECT_FALSE(keep_awake_wish(*state));
    // Keys already queued are still fetched.
    const Instant now = h.clocks->utc_now();
    const auto job = choose_next_job(state, now, h.clocks->local_hour(now));
    EXPECT_TRUE(job && std::holds_alternative<FetchImage>(*job));
    EXPECT_EQ(state->account_data->queue.size(), 20u);
    return 0;
  });
  EXPECT_NE(h.driver.widgets().find_label("Avvia lo scaricamento automatico"), nullptr);
}

TEST(DownloadPage, StartNeedsAnAccountAndCardsToFetch) {
  // Each case lacks one thing: the first has the demo in place of an account but no cards, the
  // second has cards but neither demo nor account. The hover text must name the missing one.
  const struct {
    bool demo;
    unsigned cards;
    const char* hover;
  } cases[] = {{true, 0, "Nessuna cartolina da scaricare con questo filtro"},
               {false, 3, "Prima collega l'account in Impostazioni"}};
  for (const auto& c : cases) {
    AppHarness h = downloads_page();
    add_cards(h, c.cards);
    h.with_state([&](Locked& state) {
      state->demo_mode = c.demo;
      return 0;
    });
    h.driver.step(2);
    const WidgetRecord& start = h.driver.widget("Avvia lo scaricamento automatico");
    EXPECT_FALSE(start.enabled);
    EXPECT_EQ(start.hover_text, c.hover);
  }
}

TEST(DownloadPage, RefusedImagesWaitForTheUserToTryAgain) {
  AppHarness h = downloads_page();
  add_cards(h, 2);
  h.with_state([](Locked& state) {
    // The demo needs no account, so it is turned off and a full login is set up. The refusal is
    // then the one thing that keeps the queued card from being fetched.
    state->demo_mode = false;
    state->settings.accounts = {Account{"N0CALL", ""}};
    state->settings.active = 0;
    state->password = "segreta";
    // The refusal is tied to an account key, so it has to be built from the active account to have
    // an effect here.
    state->images_refused_for = account_key(state->settings.accounts[0]);
    state->account_data.edit().queue.push_back(qso_match_key(state->account_data->cards[0].qso));
    return 0;
  });
  h.driver.step(2);
  // Looks for an image request in particular, since the chooser can return other kinds of job
  // while images are refused.
  const auto image_job = [&] {
    return h.with_state([&](Locked& state) {
      const Instant now = h.clocks->utc_now();
      const auto job = choose_next_job(state, now, h.clocks->local_hour(now));
      return job && std::holds_alternative<FetchImage>(*job);
    });
  };
  EXPECT_FALSE(image_job());
  ASSERT_TRUE(h.driver.click("Riprova"));
  h.driver.step();
  EXPECT_EQ(h.driver.widgets().find_label("Riprova"), nullptr);
  EXPECT_TRUE(image_job());
}

TEST(ActivityLogView, TimesShowTheLocalHourAndMinute) {
  FakeClocks clocks;
  // One UTC instant, 23:30, seen from three offsets. One hour ahead passes midnight and must read
  // 00:30, not 24:30.
  const struct {
    int offset;
    const char* shown;
  } cases[] = {{0, "23:30"}, {1, "00:30"}, {-5, "18:30"}};
  for (const auto& c : cases) {
    clocks.set_local_offset_hours(c.offset);
    EXPECT_EQ(local_hour_minute(clocks, make_instant(2025, 3, 1, 23, 30, 0)), c.shown);
  }
}

}  // namespace
}  // namespace quiravel
