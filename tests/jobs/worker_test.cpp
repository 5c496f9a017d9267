// The worker's cycle: keep-awake, repaints, the periodic save and the catch-all around jobs.

#include "jobs_fixture.hpp"

#include <stdexcept>

#include "model/keys.hpp"

namespace quiravel::testing {
namespace {

using namespace std::chrono_literals;

const Qso cw = qso("I2XYZ", make_date_time(2024, 3, 5, 14, 7), "80m", "CW");

class Worker : public JobsTest {};

// No job runs here: keep_awake_wish is asked directly about a prepared state, and the row's name
// is printed when the answer differs.
TEST_F(Worker, KeepAwakeWish) {
  struct Row {
    const char* name;
    std::function<void(CoreState&)> setup;
    bool awake;
  };
  const Row rows[] = {
      {"queued_images", [](CoreState&) {}, true},
      {"automatic_run_with_cards_left", [](CoreState& s) {
         // With the queue emptied, the answer rests on auto_run: 3 gives true here, 0 gives false
         // in the next row.
         s.account_data.edit().queue.clear();
         s.auto_run = 3;
       }, true},
      {"automatic_run_finished", [](CoreState& s) {
         s.account_data.edit().queue.clear();
         s.auto_run = 0;
       }, false},
      {"automatic_download_off", [](CoreState& s) { s.settings.auto_download = false; }, false},
      {"user_said_no", [](CoreState& s) { s.settings.keep_awake = false; }, false},
      {"paused", [](CoreState& s) { s.settings.paused = true; }, false},
      {"screenshot_run", [](CoreState& s) { s.screenshot_mode = true; }, false},
      {"login_failed", [](CoreState& s) { s.login_failed = true; }, false},
      {"images_refused_to_this_account", [](CoreState& s) { s.images_refused_for = "N0CALL"; }, false},
      {"no_password", [](CoreState& s) { s.password.reset(); }, false},
      {"demo_without_account", [](CoreState& s) {
         // The password is missing as in the row above, yet demo mode turns the answer to true.
         s.password.reset();
         s.settings.accounts.clear();
         s.demo_mode = true;
       }, true},
  };
  // Each row gets a fresh state, so no change leaks into the next. The setup runs after the common
  // values and can therefore override them.
  for (const Row& row : rows) {
    CoreState s = base_state();
    s.settings.auto_download = true;
    s.account_data.edit().queue = {"K"};
    row.setup(s);
    EXPECT_EQ(keep_awake_wish(s), row.awake) << row.name;
  }
}

// The system is asked once per change of the wish, and set free when the worker stops.
TEST_F(Worker, CycleKeepsAwakeAndRepaints) {
  CoreState s = base_state();
  s.settings.auto_download = true;
  // Card and queue entry both come from cw, so the queued key leads the image job to cards[0].
  s.account_data.edit().cards = {card(cw)};
  s.account_data.edit().queue = {qso_match_key(cw)};
  start(std::move(s));
  int repaints = 0;
  env.repaint = [&] { ++repaints; };
  WorkerMemory memory = start_worker_memory(*shared);

  EXPECT_TRUE(worker_cycle(env, *shared, *client, memory));  // the image job
  EXPECT_EQ(keep_awake->calls(), std::vector<bool>{true});
  EXPECT_EQ(repaints, 2);
  EXPECT_TRUE(lock()->account_data->cards[0].image);
  // The wish turns false because the queue is now empty. This idle cycle adds no repaint, so the
  // count stays at 2.
  EXPECT_TRUE(worker_cycle(env, *shared, *client, memory));  // nothing left: idle
  EXPECT_EQ(keep_awake->calls(), (std::vector<bool>{true, false}));
  EXPECT_EQ(repaints, 2);
  EXPECT_FALSE(lock()->keeping_awake);
  // The wish is still false, so a third cycle adds no call.
  EXPECT_TRUE(worker_cycle(env, *shared, *client, memory));
  EXPECT_EQ(keep_awake->calls().size(), 2u);

  lock()->quit_requested = true;
  // The stop returns false to end the caller's loop and releases the system once more, even though
  // the last wish was already false.
  EXPECT_FALSE(worker_cycle(env, *shared, *client, memory));
  EXPECT_EQ(keep_awake->calls(), (std::vector<bool>{true, false, false}));
}

// What is marked changed is written once 2 s have passed since the last save, not before.
TEST_F(Worker, PeriodicSave) {
  start();
  WorkerMemory memory = start_worker_memory(*shared);
  // Time is taken on the monotonic clock once the worker memory exists, so the span covers only
  // the cycles below.
  const MonoTime started = clocks->mono_now();
  lock()->settings_dirty = true;
  const fs::path settings = root / "dati" / "impostazioni.json";
  // The loop ends as soon as the file appears; the 10 s limit keeps a save that never comes from
  // looping for ever.
  while (!fs::exists(settings)) {
    ASSERT_TRUE(worker_cycle(env, *shared, *client, memory));
    ASSERT_LT(clocks->mono_now() - started, 10s);
  }
  EXPECT_GE(clocks->mono_now() - started, 2s);
  // The file is noticed only after a cycle has ended, hence 400 ms of margin over the 2 s.
  EXPECT_LT(clocks->mono_now() - started, 2400ms);
  EXPECT_FALSE(lock()->settings_dirty);
}

// Whatever a job throws becomes an error line; the label is cleared and the next job is chosen.
TEST_F(Worker, JobThatThrowsLeavesNoLabel) {
  CoreState s = base_state();
  s.account_data.edit().cards = {card(cw)};
  s.account_data.edit().queue = {qso_match_key(cw)};
  start(std::move(s));
  // The hook runs inside the client's call, so the exception starts in the middle of the image
  // job.
  client->during_call = [] { throw std::runtime_error("boom"); };
  WorkerMemory memory = start_worker_memory(*shared);
  EXPECT_TRUE(worker_cycle(env, *shared, *client, memory));
  {
    // The inner block gives up the locked state before the next cycle works on the same shared
    // state.
    Locked st = lock();
    EXPECT_FALSE(st->job_label);
    EXPECT_FALSE(st->current_card_key);
    EXPECT_EQ(st->status_line->text, "Risposta inattesa da eQSL: boom");
    EXPECT_EQ(st->status_line->kind, LogKind::Error);
    st->outbox_requested = true;
  }
  // Without this the outbox call would throw as well, and its result line could not be checked.
  client->during_call = nullptr;
  EXPECT_TRUE(worker_cycle(env, *shared, *client, memory));
  // The outbox request set above is served by the very next cycle; the client records that call as
  // "log".
  EXPECT_EQ(client->calls.back().what, "log");
  EXPECT_EQ(lock()->status_line->text, "Outbox letto: 0 QSO, 0 nuovi nel tuo log.");
}

}  // namespace
}  // namespace quiravel::testing
