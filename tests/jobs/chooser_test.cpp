// The job chooser on hand-built states: its order, labels, credentials, the automatic sync,
// the pacing it asks, the image queue it drains and the automatic refill.

#include "jobs_fixture.hpp"

#include "core/activity.hpp"
#include "country/country_table.hpp"
#include "model/keys.hpp"
#include "pace/pace.hpp"

namespace quiravel::testing {
namespace {

// The three contacts lie on successive days, and dl1abc alone has both a mode and a submode (MFSK
// with FT4), which lets the image rows tell which of the two is sent.
const DateTime t0 = make_date_time(2024, 3, 5, 14, 7);
const Qso dl1abc = qso("DL1ABC", t0, "40m", "MFSK", "FT4");
const Qso ja1zzz = qso("JA1ZZZ", make_date_time(2024, 3, 6, 7, 15), "20m", "SSB");
const Qso vk2aaa = qso("VK2AAA", make_date_time(2024, 3, 7, 6, 33), "15m", "FT8");

// Calls are numbered from CALL0 in queue order, so a test can tell from the calls alone which
// uploads were taken and which stayed behind. Zero gives an empty queue.
std::deque<PendingUpload> uploads(std::size_t n) {
  std::deque<PendingUpload> q;
  for (std::size_t i = 0; i < n; ++i) q.push_back(PendingUpload{qso("CALL" + std::to_string(i), t0), std::nullopt});
  return q;
}

class Chooser : public JobsTest {};

TEST_F(Chooser, OrderLabelsAndCredentials) {
  using Setup = std::function<void(CoreState&)>;
  using Check = std::function<void(const CoreState&, const Job&)>;
  // The setup changes a fresh base state before it is started. The check runs after the choice,
  // while the state is still locked, and sees both the job and what the choice left in the state.
  struct Row {
    const char* name;
    Setup setup;
    // The rows rely on the order of the alternatives in Job: 0 is InboxSync, 1 is ReadOutbox and 2
    // is UploadBatch, as the std::get calls in the checks confirm. Reordering the variant means
    // changing these numbers.
    int kind;  // Job index, -1 for no job
    std::string label;
    Check check;
  };
  // The lambdas below capture this by reference, so it has to stay in scope for as long as the
  // rows are used.
  const Instant last_sync = make_instant(2025, 2, 20, 8, 30);
  const Row rows[] = {
      {"screenshot_run_chooses_nothing", [](CoreState& s) { s.screenshot_mode = s.country_file_requested = true; }, -1, "",
       nullptr},
      {"nothing_while_a_job_runs", [](CoreState& s) { s.job_label = "x"; s.country_file_requested = true; }, -1, "", nullptr},
      {"country_file_even_after_failed_login",
       [](CoreState& s) { s.login_failed = s.country_file_requested = s.outbox_requested = true; }, 4,
       "Scarico l'elenco dei paesi", [](const CoreState& s, const Job&) {
         // Choosing a job clears its own request and no other. The outbox request waits for a
         // later call, since one call gives one job.
         EXPECT_FALSE(s.country_file_requested);
         EXPECT_TRUE(s.outbox_requested);
       }},
      {"failed_login_keeps_requests_pending", [](CoreState& s) { s.login_failed = s.outbox_requested = true; }, -1, "",
       nullptr},
      {"account_without_password", [](CoreState& s) { s.password.reset(); s.outbox_requested = true; }, -1, "", nullptr},
      {"demo_without_account_uses_empty_credentials",
       [](CoreState& s) {
         // Removing both the account and the password shows that demo mode alone is enough to let
         // the request through. Outside the demo, the row above gets no job when the password is
         // missing.
         s.settings.accounts.clear();
         s.password.reset();
         s.demo_mode = s.outbox_requested = true;
       },
       1, "Chiedo a eQSL i QSO che hai inviato",
       [](const CoreState&, const Job& j) {
         const Credentials& who = std::get<ReadOutbox>(j).credentials;
         EXPECT_TRUE(who.call.empty() && who.password.empty() && who.nick.empty());
       }},
      {"uploads_come_first",
       [](CoreState& s) {
         s.settings.accounts[0].nick = "Casa";
         s.upload_queue = uploads(1);
         s.inbox_request = InboxRequest::Full;
         s.outbox_requested = true;
       },
       2, "Invio 1 QSO a eQSL",
       [](const CoreState& s, const Job& j) {
         // The upload leaves the queue at the moment of choice, while the full inbox read and the
         // outbox request, both pending too, are left untouched for later calls.
         const auto& up = std::get<UploadBatch>(j);
         EXPECT_EQ(up.items.size(), 1u);
         EXPECT_EQ(up.credentials.call, "N0CALL");
         EXPECT_EQ(up.credentials.password, "segreta");
         EXPECT_EQ(up.credentials.nick, "Casa");
         EXPECT_TRUE(s.upload_queue.empty());
         EXPECT_EQ(s.inbox_request, InboxRequest::Full);
         EXPECT_TRUE(s.outbox_requested);
       }},
      {"upload_batches_of_fifty", [](CoreState& s) { s.upload_queue = uploads(120); }, 2, "Invio 50 QSO a eQSL",
       [](const CoreState& s, const Job& j) {
         const auto& up = std::get<UploadBatch>(j);
         // The size is asserted before front and back are read, because both are undefined on an
         // empty container. An ASSERT inside this lambda returns from the lambda only, so the loop
         // goes on with the next row.
         ASSERT_EQ(up.items.size(), 50u);
         EXPECT_EQ(up.items.front().qso.call, "CALL0");
         EXPECT_EQ(up.items.back().qso.call, "CALL49");
         // Of 120 uploads, CALL0 to CALL49 go into the job and 70 remain, starting at CALL50:
         // batches are cut from the front and the order is kept.
         ASSERT_EQ(s.upload_queue.size(), 70u);
         EXPECT_EQ(s.upload_queue.front().qso.call, "CALL50");
       }},
      {"full_reread_sends_no_since",
       [&](CoreState& s) {
         // A last sync time is set on purpose, so the missing since can only come from the full
         // request and not from an account that has never synced.
         s.inbox_request = InboxRequest::Full;
         s.account_data.edit().last_sync = last_sync;
       },
       0, "Chiedo a eQSL l'elenco delle cartoline",
       [](const CoreState& s, const Job& j) {
         EXPECT_FALSE(std::get<InboxSync>(j).since);
         EXPECT_TRUE(std::get<InboxSync>(j).full);
         EXPECT_EQ(s.inbox_request, InboxRequest::None);
       }},
      {"incremental_since_a_day_before_the_last_sync",
       [&](CoreState& s) {
         s.inbox_request = InboxRequest::Incremental;
         s.account_data.edit().last_sync = last_sync;
       },
       0, "Chiedo a eQSL l'elenco delle cartoline",
       [&](const CoreState&, const Job& j) {
         // With the last sync at 2025-02-20 08:30, the request asks from 2025-02-19 08:30. The day
         // of overlap means cards close to the previous sync are asked for again.
         EXPECT_EQ(std::get<InboxSync>(j).since, add_seconds(last_sync, -86400));
         EXPECT_FALSE(std::get<InboxSync>(j).full);
       }},
      {"incremental_before_the_first_sync_sends_no_since",
       [](CoreState& s) { s.inbox_request = InboxRequest::Incremental; }, 0, "Chiedo a eQSL l'elenco delle cartoline",
       [](const CoreState&, const Job& j) { EXPECT_FALSE(std::get<InboxSync>(j).since); }},
      {"inbox_before_outbox",
       [](CoreState& s) {
         s.inbox_request = InboxRequest::Incremental;
         s.outbox_requested = true;
       },
       0, "Chiedo a eQSL l'elenco delle cartoline",
       [](const CoreState& s, const Job&) { EXPECT_TRUE(s.outbox_requested); }},
      {"outbox_ignores_its_retry_time",
       [&](CoreState& s) {
         s.outbox_requested = true;
         // The retry time becomes 2025-03-22 08:30, thirty days after last_sync. The explicit
         // request is still served, and it is cleared when chosen.
         s.outbox_retry_after = add_seconds(last_sync, 86400 * 30);
       },
       1, "Chiedo a eQSL i QSO che hai inviato", [](const CoreState& s, const Job&) { EXPECT_FALSE(s.outbox_requested); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row gets its own state, so nothing a previous choice consumed or labelled carries over.
    // After the move into start, the state is read only through the lock.
    CoreState s = base_state();
    row.setup(s);
    start(std::move(s));
    Locked st = lock();
    const auto job = choose_next_job(st, now(), 12);
    if (row.kind < 0) {
      // The streamed message is evaluated only when the expectation fails, which is when a job
      // exists, so the dereference never touches an empty optional.
      EXPECT_FALSE(job) << kind_name(*job);
      continue;
    }
    ASSERT_TRUE(job);
    EXPECT_EQ(static_cast<int>(job->index()), row.kind) << kind_name(*job);
    EXPECT_EQ(st->job_label, row.label);
    // A row with nullptr holds an empty std::function, which would throw std::bad_function_call if
    // it were called.
    if (row.check) row.check(*st, *job);
  }
}

TEST_F(Chooser, AutomaticInboxSync) {
  struct Row {
    const char* name;
    std::optional<double> retry_in;  // seconds from now
    std::uint32_t hours;
    // Fractions are allowed so that a row can sit just short of the limit, as 11.9 hours does
    // against 12.
    double synced_hours_ago;  // negative: never synced
    bool demo;
    bool window;
    // The start hour is inside the window and the end hour is outside. From 22 to 7 the window
    // wraps past midnight, so 22, 0 and 6 are open while 7 and 21 are closed. Equal hours mean the
    // whole day, not an empty window.
    std::uint32_t from, to;
    unsigned local_hour;
    bool expect_sync;
  };
  // The rows vary a due case: a 12 hour interval with the last sync 13 hours ago, no retry time
  // and no window. A row that expects no sync thus shows which input stopped it.
  const Row rows[] = {
      {"due", std::nullopt, 12, 13, false, false, 22, 7, 12, true},
      {"not_due_yet", std::nullopt, 12, 11.9, false, false, 22, 7, 12, false},
      {"retry_half_a_second_ahead_counts_as_passed", 0.5, 12, 13, false, false, 22, 7, 12, true},
      {"retry_one_and_a_half_seconds_ahead_waits", 1.5, 12, 13, false, false, 22, 7, 12, false},
      {"off_with_zero_hours", std::nullopt, 0, 13, false, false, 22, 7, 12, false},
      {"never_in_the_demo", std::nullopt, 12, 13, true, false, 22, 7, 12, false},
      {"only_after_a_first_sync", std::nullopt, 12, -1, false, false, 22, 7, 12, false},
      {"hand_edited_huge_hours_never_due", std::nullopt, 4294967295u, 1e6, false, false, 22, 7, 12, false},
      {"window_22_to_7_at_22", std::nullopt, 12, 13, false, true, 22, 7, 22, true},
      {"window_22_to_7_at_0", std::nullopt, 12, 13, false, true, 22, 7, 0, true},
      {"window_22_to_7_at_6", std::nullopt, 12, 13, false, true, 22, 7, 6, true},
      {"window_22_to_7_at_7", std::nullopt, 12, 13, false, true, 22, 7, 7, false},
      {"window_22_to_7_at_21", std::nullopt, 12, 13, false, true, 22, 7, 21, false},
      {"window_8_to_8_always_open", std::nullopt, 12, 13, false, true, 8, 8, 3, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CoreState s = base_state();
    s.settings.auto_sync_hours = row.hours;
    s.demo_mode = row.demo;
    s.settings.rules.use_window = row.window;
    s.settings.rules.from = row.from;
    s.settings.rules.to = row.to;
    if (row.synced_hours_ago >= 0) {
      // The product is cut to whole seconds: 11.9 hours is about 42840 s, some 360 s short of the
      // 43200 s needed. The 64-bit cast matters for the 1e6 hour row, whose 3.6e9 seconds do not
      // fit in 32 signed bits.
      s.account_data.edit().last_sync = add_seconds(now(), -static_cast<std::int64_t>(row.synced_hours_ago * 3600));
    }
    if (row.retry_in) {
      // The offset is split into whole seconds and a remainder: 1.5 becomes 1 s and 500000000 ns,
      // and 0.5 becomes 0 s and 500000000 ns. Only the first is still a whole second ahead, and
      // only that one holds the sync back.
      const auto nanos = static_cast<std::int64_t>(*row.retry_in * 1e9);
      Instant r = add_seconds(now(), nanos / 1'000'000'000);
      // This replaces the fraction of now() instead of adding to it, so the offset is exact only
      // when now() falls on a whole second.
      r.nanos = static_cast<std::uint32_t>(nanos % 1'000'000'000);
      s.retry_after = r;
    }
    start(std::move(s));
    Locked st = lock();
    const auto job = choose_next_job(st, now(), row.local_hour);
    // The kind of job is tested, not just its presence, so a job of another kind would not count
    // as a sync.
    EXPECT_EQ(job && std::holds_alternative<InboxSync>(*job), row.expect_sync);
    if (job && std::holds_alternative<InboxSync>(*job)) {
      // A sync that starts by itself is incremental; the full read is left to an explicit request.
      EXPECT_FALSE(std::get<InboxSync>(*job).full);
    }
  }
}

// The image step: the pacing decides, a clock set back is settled, stale keys are dropped (and
// still count as a change), and the job carries what the request needs.
TEST_F(Chooser, ImageStep) {
  // The keys come from the same function that links queue entries to cards, so the rows do not
  // depend on how a key is written. The lambdas hold them by reference.
  const std::string k_dl = qso_match_key(dl1abc);
  const std::string k_ja = qso_match_key(ja1zzz);
  const std::string k_vk = qso_match_key(vk2aaa);
  struct Row {
    const char* name;
    // The setup receives the current test time, so that pacing times can be placed relative to it.
    std::function<void(CoreState&, Instant)> setup;
    unsigned local_hour;
    std::optional<std::string> fetched;  // key of the card fetched; none: no job
    // The key being fetched is still counted: a plain fetch from three keys leaves 3, and only
    // dropped keys lower the number.
    std::size_t queue_after;
    // The data version moves once for each key dropped in these rows. Choosing an image does not
    // move it by itself.
    std::uint64_t version_moves;
    std::function<void(const CoreState&, const FetchImage&, Instant)> check;
  };
  const Row rows[] = {
      {"first_key_fetched_under_its_submode", [](CoreState&, Instant) {}, 12, k_dl, 3, 0,
       [&](const CoreState& s, const FetchImage& f, Instant t) {
         EXPECT_EQ(f.mode, "FT4");
         EXPECT_EQ(f.qso, dl1abc);
         EXPECT_EQ(f.folder, cards_folder());
         EXPECT_EQ(s.job_label, "Scarico la cartolina di DL1ABC");
         EXPECT_EQ(s.current_card_key, k_dl);
         // The pacer records the request when the job is chosen, not when it ends, and the state
         // is marked for saving. The next choice therefore already sees this request in its
         // pacing.
         EXPECT_EQ(s.pacer.last, t);
         EXPECT_EQ(s.pacer.log, std::vector<Instant>{t});
         EXPECT_TRUE(s.settings_dirty);
         // The key leaves the queue only when the job stores its result.
         EXPECT_EQ(s.account_data->queue.front(), k_dl);
       }},
      {"alt_mode_names_the_mode", [](CoreState& s, Instant) { s.account_data.edit().cards[0].alt_mode = true; }, 12, k_dl,
       3, 0, [](const CoreState&, const FetchImage& f, Instant) { EXPECT_EQ(f.mode, "MFSK"); }},
      {"stale_keys_dropped_and_counted",
       [&](CoreState& s, Instant) {
         // Two keys go stale in different ways: the one put in front has no card, and that of
         // cards[0] already has its image. Both are dropped in one call, leaving ja1zzz and
         // vk2aaa, with ja1zzz fetched.
         auto& d = s.account_data.edit();
         d.cards[0].image = "/x.jpg";
         d.queue.push_front("NOCARD|202401010000|20m|SSB");
       },
       12, k_ja, 2, 2, nullptr},
      {"only_stale_keys_give_no_job",
       [](CoreState& s, Instant) {
         // The drop counts as a change even though no job comes of it: the queue ends empty and
         // the version moves by one.
         auto& d = s.account_data.edit();
         d.queue = {"NOCARD|202401010000|20m|SSB"};
       },
       12, std::nullopt, 0, 1, nullptr},
      {"paused", [](CoreState& s, Instant) { s.settings.paused = true; }, 12, std::nullopt, 3, 0, nullptr},
      {"images_refused_to_this_account", [](CoreState& s, Instant) { s.images_refused_for = "N0CALL"; }, 12,
       std::nullopt, 3, 0, nullptr},
      {"images_refused_to_another_account", [](CoreState& s, Instant) { s.images_refused_for = "IZ0ZZZ"; }, 12, k_dl, 3,
       0, nullptr},
      {"waiting_for_the_gap", [](CoreState& s, Instant t) { s.pacer.last = add_seconds(t, -5); }, 12, std::nullopt, 3, 0,
       nullptr},
      {"outside_the_hour_window",
       [](CoreState& s, Instant) {
         s.settings.rules.use_window = true;  // 22..7
       },
       12, std::nullopt, 3, 0, nullptr},
      {"batch_full",
       [](CoreState& s, Instant t) {
         // Twenty requests, one a minute from 20 minutes ago to 1 minute ago and oldest first,
         // fill a batch of 20. This row leaves pacer.last alone, so the log is what it puts to the
         // test.
         s.settings.rules.batch = 20;
         for (int i = 20; i > 0; --i) s.pacer.log.push_back(add_seconds(t, -60 * i));
       },
       12, std::nullopt, 3, 0, nullptr},
      {"clock_set_back_waits_one_gap_not_three_days",
       [](CoreState& s, Instant t) {
         // Only the refusal on the first call is checked here. The values the pacer is settled to,
         // and the fetch that follows, are checked in ClockSetBackIsSettled.
         s.pacer.last = add_seconds(t, 3 * 86400);
         s.pacer.hold_until = add_seconds(t, 3 * 86400);
       },
       12, std::nullopt, 3, 0,
       nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CoreState s = base_state();
    {
      auto& d = s.account_data.edit();
      // Cards and queue are filled before the row's setup runs, because some setups change
      // cards[0] or replace the queue.
      d.cards = {card(dl1abc), card(ja1zzz), card(vk2aaa)};
      d.queue = {k_dl, k_ja, k_vk};
    }
    row.setup(s, now());
    start(std::move(s));
    Locked st = lock();
    // Read after start, so that only the moves made by the choice itself are counted.
    const std::uint64_t version = st->data_version;
    const auto job = choose_next_job(st, now(), row.local_hour);
    EXPECT_EQ(st->data_version - version, row.version_moves);
    EXPECT_EQ(st->account_data->queue.size(), row.queue_after);
    if (!row.fetched) {
      EXPECT_FALSE(job) << kind_name(*job);
      continue;
    }
    // This must hold before std::get, which would throw on another kind of job. Here the ASSERT
    // ends the whole test, so later rows do not run after such a failure.
    ASSERT_TRUE(job && std::holds_alternative<FetchImage>(*job));
    const auto& fetch = std::get<FetchImage>(*job);
    EXPECT_EQ(fetch.key, *row.fetched);
    if (row.check) row.check(*st, fetch, now());
  }
}

// A clock set back by days: settled at once (and saved), then one gap and the image comes.
TEST_F(Chooser, ClockSetBackIsSettled) {
  CoreState s = base_state();
  s.account_data.edit().cards = {card(dl1abc)};
  s.account_data.edit().queue = {qso_match_key(dl1abc)};
  // Both times lie in the future, as they would after the clock went back. Taken literally, they
  // would block images for days.
  s.pacer.last = add_seconds(now(), 3 * 86400);
  s.pacer.hold_until = add_seconds(now(), 2 * 86400);
  start(std::move(s));
  {
    Locked st = lock();
    EXPECT_FALSE(choose_next_job(st, now(), 12));
    // The last request is pulled back to now, and a hold two days away is cut to one hour (3600
    // s). Without the first step the gap would be counted from a time three days ahead.
    EXPECT_EQ(st->pacer.last, now());
    EXPECT_EQ(st->pacer.hold_until, add_seconds(now(), 3600));
    EXPECT_TRUE(st->settings_dirty);
    // With the hold gone, only the gap since the settled last request is left to wait for, and the
    // 12 seconds below cover it. The block then ends, releasing this Locked before lock() is
    // called again.
    st->pacer.hold_until.reset();  // as after a good request
  }
  clocks->advance(std::chrono::seconds(12));
  Locked st = lock();
  EXPECT_TRUE(choose_next_job(st, now(), 12));
}

TEST_F(Chooser, RefillDuringAnAutomaticRun) {
  CoreState s = base_state();
  s.settings.auto_download = true;
  auto& d = s.account_data.edit();
  // Card i is K followed by i and is dated January 1 + i, so the index, the call and the age run
  // together: K0 is the oldest and K24 the newest of these.
  for (unsigned i = 0; i < 25; ++i) d.cards.push_back(card(qso("K" + std::to_string(i), make_date_time(2024, 1, 1 + i, 10, 0))));
  // The next three cards are newer than every K card but must not be picked: one is gone, one has
  // an image error and one already has its image. If any slipped through, K24 would not come
  // first.
  d.cards.push_back(card(qso("GONE", make_date_time(2024, 5, 1)), Status::Gone));
  d.cards.push_back(card(qso("ERR", make_date_time(2024, 5, 2))));
  d.cards.back().image_error = "no";
  d.cards.push_back(card(qso("HAS", make_date_time(2024, 5, 3))));
  d.cards.back().image = "/x.jpg";
  start(std::move(s));
  {
    Locked st = lock();
    const auto job = choose_next_job(st, now(), 12);
    ASSERT_TRUE(job && std::holds_alternative<FetchImage>(*job));
    // Newest contact first; 20 taken into the queue, the first of them fetched now.
    EXPECT_EQ(std::get<FetchImage>(*job).qso.call, "K24");
    EXPECT_EQ(st->account_data->queue.size(), 20u);
    // Newest first, the 20 queued keys run from K24 down to K5, so the last one belongs to
    // cards[5].
    EXPECT_EQ(st->account_data->queue.back(), qso_match_key(st->account_data->cards[5].qso));
    // The run counts all 25 candidates, not just the 20 that fit into the queue.
    EXPECT_EQ(st->auto_run, 25u);
    // Every card has its image now: the next refill finds nothing and says so once.
    auto& cards = st->account_data.edit().cards;
    // The card with an error stays without an image. It is still no candidate, so it does not keep
    // the run from finishing.
    for (auto& c : cards) {
      if (!c.image_error) c.image = "/y.jpg";
    }
    st->account_data.edit().queue.clear();
    st->data_version += 1;  // as every change of the cards does
    // No worker runs the chosen job here, so the test ends it by hand. A job label left in place
    // would make the next calls return at once, without reaching the refill.
    st->job_label.reset();
    st->current_card_key.reset();
  }
  // Several cycles are needed to show that the closing message is not repeated: saying it in each
  // cycle would give a count of 3 below instead of 1.
  for (int cycle = 0; cycle < 3; ++cycle) {
    clocks->advance(std::chrono::seconds(60));
    Locked st = lock();
    EXPECT_FALSE(choose_next_job(st, now(), 12));
    EXPECT_EQ(st->auto_run, 0u);
  }
  const auto texts = activity_texts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "Scaricamento automatico finito: hai tutte le cartoline scelte."), 1);
}

TEST_F(Chooser, DownloadCandidatesFilterAndOrder) {
  CoreState s = base_state();
  auto& d = s.account_data.edit();
  // JA1C is kept out by its status and DL1A by its country. JA1B and JA1D share a date, which
  // tests how ties are ordered.
  d.cards = {card(qso("JA1A", make_date_time(2024, 1, 3))), card(qso("JA1B", make_date_time(2024, 1, 1))),
             card(qso("DL1A", make_date_time(2024, 1, 2))), card(qso("JA1C", make_date_time(2024, 1, 2)), Status::Gone),
             card(qso("JA1D", make_date_time(2024, 1, 1)))};
  // The log names the country of the Japanese calls; the filter keeps them.
  for (const char* call : {"JA1A", "JA1B", "JA1C", "JA1D"}) {
    LogEntry e;
    // The log entries are dated January 1 while the JA1A card is from January 3, so the country is
    // found by call and not by matching the whole contact.
    e.qso = qso(call, make_date_time(2024, 1, 1));
    e.qso.country = "Japan";
    d.log.push_back(e);
  }
  s.settings.filter.countries = {"Japan"};
  start(std::move(s));
  Locked st = lock();
  EXPECT_EQ(download_candidates(st), (std::vector<std::size_t>{0, 1, 4}));
  st->settings.filter.oldest_first = true;
  // Ties keep card order in both directions. Simply reversing the newest-first list would give 4,
  // 1, 0.
  EXPECT_EQ(download_candidates(st), (std::vector<std::size_t>{1, 4, 0}));

  // The country list is reused until the data change.
  const auto first = cached_card_countries(st);
  // The results are pointers, so equality means the very same list and not just equal contents.
  EXPECT_EQ(cached_card_countries(st), first);
  // The data version is left alone, so the new list is due to the changed number of cards. It has
  // one entry per card: five before, six now.
  st->account_data.edit().cards.push_back(card(qso("JA1E", make_date_time(2024, 1, 5))));
  const auto grown = cached_card_countries(st);
  EXPECT_NE(grown, first);
  EXPECT_EQ(grown->size(), 6u);
}

// Most data changes are of cards; the log's call-to-country map is made again only when the
// log changed: its version moved, or its length changed without it.
TEST_F(Chooser, CardCountriesKeepTheLogMapUntilTheLogChanges) {
  CoreState s = base_state();
  auto& d = s.account_data.edit();
  d.cards = {card(qso("JA1A", make_date_time(2024, 1, 3)))};
  LogEntry e;
  e.qso = qso("JA1A", make_date_time(2024, 1, 1));
  e.qso.country = "Japan";
  d.log = {e};
  start(std::move(s));
  Locked st = lock();
  // The list runs parallel to the cards, one country for each in the same order, with an empty
  // string where none is known.
  EXPECT_EQ(*cached_card_countries(st), (CardCountries{"Japan"}));
  const auto map = st->log_countries.map;

  st->account_data.edit().cards.push_back(card(qso("JA1B", make_date_time(2024, 1, 4))));
  st->data_version += 1;
  EXPECT_EQ(*cached_card_countries(st), (CardCountries{"Japan", ""}));
  EXPECT_EQ(st->log_countries.map, map);

  // An edit in place keeps the log at one entry, so its length cannot reveal the change and
  // log_version has to move with it.
  st->account_data.edit().log[0].qso.country = "Nippon";
  st->data_version += 1;
  st->log_version += 1;
  EXPECT_EQ(*cached_card_countries(st), (CardCountries{"Nippon", ""}));
  EXPECT_NE(st->log_countries.map, map);

  // The entry e is a separate copy that still says Japan, unaffected by the edit to Nippon.
  // Appending it takes the log from one entry to two without moving log_version, so the length
  // alone has to trigger the new map.
  e.qso.call = "JA1B";
  st->account_data.edit().log.push_back(e);
  st->data_version += 1;
  EXPECT_EQ(*cached_card_countries(st), (CardCountries{"Nippon", "Japan"}));
}

// The candidates are kept between calls, so an idle worker with nothing left to fetch does not
// go over every card in each cycle; the data version, the card countries and the filter each
// make them be worked out again.
TEST_F(Chooser, DownloadCandidatesFollowTheirInputs) {
  // One country with the prefixes JA and JR, which places the two Japanese calls and leaves DL1A
  // without a country.
  const std::string cty = "Japan:                    25:  45:  AS:   36.40:  -138.38:    -9.0:  JA:\r\n    JA,JR;\r\n";
  CoreState s = base_state();
  s.account_data.edit().cards = {card(qso("JA1A", make_date_time(2024, 1, 3))),
                                 card(qso("DL1A", make_date_time(2024, 1, 2), "40m"))};
  start(std::move(s));
  Locked st = lock();
  EXPECT_EQ(download_candidates(st), (std::vector<std::size_t>{0, 1}));

  // Kept: a change that does not move the data version is not seen.
  st->account_data.edit().cards[0].image = "/x.jpg";
  EXPECT_EQ(download_candidates(st), (std::vector<std::size_t>{0, 1}));
  st->data_version += 1;
  EXPECT_EQ(download_candidates(st), (std::vector<std::size_t>{1}));

  // Filter changes take effect without a new data version. The one candidate left is on 40m, so
  // the 20m filter empties the list.
  st->settings.filter.bands = {"20m"};
  EXPECT_TRUE(download_candidates(st).empty());
  st->settings.filter.bands.clear();
  st->settings.filter.oldest_first = true;
  EXPECT_EQ(download_candidates(st), (std::vector<std::size_t>{1}));

  // A card added without a new version still changes the country list, and so the candidates.
  st->account_data.edit().cards.push_back(card(qso("JA1B", make_date_time(2024, 1, 1))));
  EXPECT_EQ(download_candidates(st), (std::vector<std::size_t>{2, 1}));

  // A new country table comes with a new data version; the country filter follows it.
  st->settings.filter.countries = {"Japan"};
  // No log entry or country table gives these cards a country yet, so a country filter lets none
  // through.
  EXPECT_TRUE(download_candidates(st).empty());
  st->country_table = std::make_shared<const CountryTable>(parse_country_file(cty));
  st->data_version += 1;
  // Both JA cards now count as Japan, but card 0 already has its image, so only card 2 is left.
  EXPECT_EQ(download_candidates(st), (std::vector<std::size_t>{2}));
}

TEST_F(Chooser, NextAutoSyncNeverOverflows) {
  CoreState s = base_state();
  s.account_data.edit().last_sync = make_instant(2025, 1, 1);
  s.settings.auto_sync_hours = 12;
  start(std::move(s));
  Locked st = lock();
  EXPECT_EQ(next_auto_sync(*st), make_instant(2025, 1, 1, 12));
  // This many hours is about 1.5e13 seconds, which still fits in 64 bits. Having no next time here
  // thus comes from a tighter limit than integer overflow.
  st->settings.auto_sync_hours = 4294967295u;
  EXPECT_FALSE(next_auto_sync(*st));
  // One hour adds 3600 seconds to a time only 5 below the 64-bit maximum. Signed overflow is
  // undefined behaviour, so it has to be ruled out before the addition.
  st->account_data.edit().last_sync = Instant{std::numeric_limits<std::int64_t>::max() - 5, 0};
  st->settings.auto_sync_hours = 1;
  EXPECT_FALSE(next_auto_sync(*st));
}

}  // namespace
}  // namespace quiravel::testing
