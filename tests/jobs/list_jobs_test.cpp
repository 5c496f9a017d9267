// The inbox sync, the outbox read, the country file, and the rule that a job's results land
// only in the data they were fetched for.

#include "jobs_fixture.hpp"

#include <fstream>

#include "core/activity.hpp"
#include "demo/demo.hpp"
#include "jobs/log_merge.hpp"
#include "model/work_meter.hpp"
#include "model/keys.hpp"
#include "platform/files.hpp"

namespace quiravel::testing {
namespace {

using namespace std::chrono_literals;

const Qso a = qso("DL1ABC", make_date_time(2024, 3, 5, 14, 7));
const Qso b = qso("JA1ZZZ", make_date_time(2024, 3, 9, 7, 15));
const Qso c = qso("VK2AAA", make_date_time(2024, 2, 20, 6, 33));
const Qso d = qso("OE5DX", make_date_time(2024, 4, 1, 11, 2));

const ClientError unreachable{ClientErrorKind::Unreachable, {}};

std::string extra_text(const FieldList& extra) {
  std::string out;
  for (const auto& [k, v] : extra) out += k + "=" + v + ";";
  return out;
}

class ListJobs : public JobsTest {
 protected:
  // Runs one inbox sync with the scripted answers and returns the extra pairs of its queries.
  std::vector<std::string> sync(InboxRequest request, std::vector<expected<std::string, ClientError>> answers) {
    for (auto& answer : answers) client->logs.push_back(std::move(answer));
    {
      Locked st = lock();
      st->inbox_request = request;
    }
    EXPECT_TRUE(run_next_job());
    std::vector<std::string> queries;
    for (const auto& call : client->calls_of("log")) queries.push_back(extra_text(call.extra));
    client->calls.clear();
    return queries;
  }
  Status status_of(const Qso& q) {
    Locked st = lock();
    const auto pos = find_card_by_key(st->account_data->cards, qso_match_key(q));
    return pos ? st->account_data->cards[*pos].confirm : Status::Unknown;
  }
};

// A full re-read: two queries, one pause; unlisted but returned means Confirmed, returned by
// neither answer means Gone.
TEST_F(ListJobs, FullReRead) {
  CoreState s = base_state();
  s.account_data.edit().cards = {card(a, Status::Unconfirmed), card(b, Status::Unconfirmed), card(c, Status::Confirmed)};
  s.account_data.edit().last_sync = make_instant(2025, 2, 1);
  start(std::move(s));
  const Instant start_time = now();
  const auto queries = sync(InboxRequest::Full, {adif_of({a, c, d}), adif_of({d})});
  EXPECT_EQ(queries, (std::vector<std::string>{"", "UnconfirmedOnly=1;"}));
  EXPECT_EQ(clocks->slept(), 5s);
  EXPECT_EQ(status_of(a), Status::Confirmed);
  EXPECT_EQ(status_of(b), Status::Gone);
  EXPECT_EQ(status_of(c), Status::Confirmed);
  EXPECT_EQ(status_of(d), Status::Unconfirmed);
  Locked st = lock();
  EXPECT_EQ(st->account_data->last_sync, start_time);
  EXPECT_EQ(st->retry_after, add_seconds(now(), 600));
  EXPECT_FALSE(st->job_label);
  EXPECT_TRUE(st->archive_dirty);
  ASSERT_TRUE(st->status_line);
  EXPECT_EQ(st->status_line->text, "Elenco aggiornato: 1 nuova eQSL. 1 in coda per l'immagine.");
}

// An incremental sync asks a third time only for cards that left the list of cards to confirm,
// over the range of their dates.
TEST_F(ListJobs, IncrementalQueries) {
  struct Row {
    const char* name;
    std::vector<Qso> still_listed;
    std::vector<Qso> range_answer;
    std::vector<std::string> queries;
    std::chrono::nanoseconds paused;
    Status a_after, b_after;
  };
  const std::string since = "RcvdSince=202502281200;";
  const Row rows[] = {
      {"all_still_listed_two_queries", {a, b}, {}, {since, "UnconfirmedOnly=1;"}, 5s, Status::Unconfirmed,
       Status::Unconfirmed},
      {"empty_list_third_query_over_their_dates", {}, {a},
       {since, "UnconfirmedOnly=1;", "LimitDateLo=03/05/2024;LimitDateHi=03/09/2024;"}, 10s, Status::Confirmed,
       Status::Gone},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CoreState s = base_state();
    s.account_data.edit().cards = {card(a, Status::Unconfirmed), card(b, Status::Unconfirmed), card(c, Status::Confirmed)};
    s.account_data.edit().last_sync = make_instant(2025, 3, 1, 12);
    start(std::move(s));
    const auto before = clocks->slept();
    EXPECT_EQ(sync(InboxRequest::Incremental, {adif_of({}), adif_of(row.still_listed), adif_of(row.range_answer)}),
              row.queries);
    EXPECT_EQ(clocks->slept() - before, row.paused);
    EXPECT_EQ(status_of(a), row.a_after);
    EXPECT_EQ(status_of(b), row.b_after);
    client->logs.clear();
  }
}

// The first sync of an account brings its whole inbox and queues nothing; later news is queued.
TEST_F(ListJobs, FirstSyncQueuesNoImages) {
  start();
  std::vector<Qso> ten;
  for (unsigned i = 0; i < 10; ++i) ten.push_back(qso("K" + std::to_string(i), make_date_time(2024, 1, 1 + i)));
  sync(InboxRequest::Incremental, {adif_of(ten), adif_of({})});
  {
    Locked st = lock();
    EXPECT_EQ(st->status_line->text, "Elenco aggiornato: 10 nuove eQSL.");
    EXPECT_TRUE(st->account_data->queue.empty());
    st->retry_after.reset();
  }
  sync(InboxRequest::Incremental, {adif_of({a, b}), adif_of({})});
  Locked st = lock();
  EXPECT_EQ(st->status_line->text, "Elenco aggiornato: 2 nuove eQSL. 2 in coda per l'immagine.");
  EXPECT_EQ(st->account_data->queue, (KeyQueue{qso_match_key(a), qso_match_key(b)}));
}

// A confirmation the service has not matched within two days of being sent is reported.
TEST_F(ListJobs, UnmatchedConfirmationAfterTwoDays) {
  CoreState s = base_state();
  s.account_data.edit().cards = {card(a, Status::Unconfirmed), card(b, Status::Unconfirmed), card(c, Status::Confirmed)};
  const Instant job_start = now();
  s.account_data.edit().cards[0].sent_at = add_seconds(job_start, -172800);
  s.account_data.edit().cards[1].sent_at = add_seconds(job_start, -172801);
  s.account_data.edit().cards[2].sent_at = add_seconds(job_start, -10);
  start(std::move(s));
  sync(InboxRequest::Full, {adif_of({a, b, c}), adif_of({a, b})});
  Locked st = lock();
  const auto& cards = st->account_data->cards;
  EXPECT_EQ(cards[0].sent_at, add_seconds(job_start, -172800));
  EXPECT_TRUE(cards[0].note.empty());
  EXPECT_FALSE(cards[1].sent_at);
  EXPECT_EQ(cards[1].note, "eQSL non l'ha abbinata: controlla orario, banda e modo.");
  EXPECT_FALSE(cards[2].sent_at);  // confirmed: nothing to wait for
}

TEST_F(ListJobs, FailedQueriesChangeNoCard) {
  struct Row {
    const char* name;
    std::vector<expected<std::string, ClientError>> answers;
    bool outbox;
    std::size_t queries;
    bool login_failed;
    std::string line;
  };
  const std::string down = "Non riesco a raggiungere eqsl.cc. Controlla la connessione a Internet.";
  const Row rows[] = {
      {"second_query_fails", {adif_of({a, b, d}), unexpected(unreachable)}, false, 2, false,
       "Aggiornamento non riuscito. " + down},
      {"login_refused", {unexpected(ClientError{ClientErrorKind::LoginRejected, {}})}, false, 1, true,
       "Aggiornamento non riuscito. eQSL non ha accettato nominativo o password. Controllali in Impostazioni."},
      {"outbox_fails", {unexpected(unreachable)}, true, 1, false, "Lettura dell'outbox non riuscita. " + down},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CoreState s = base_state();
    s.account_data.edit().cards = {card(a, Status::Unconfirmed)};
    const AccountData before = s.account_data.get();
    start(std::move(s));
    for (const auto& answer : row.answers) client->logs.push_back(answer);
    {
      Locked st = lock();
      if (row.outbox) {
        st->outbox_requested = true;
      } else {
        st->inbox_request = InboxRequest::Full;
      }
    }
    ASSERT_TRUE(run_next_job());
    EXPECT_EQ(client->calls.size(), row.queries);
    client->calls.clear();
    Locked st = lock();
    EXPECT_EQ(st->account_data.get(), before);
    EXPECT_EQ(st->login_failed, row.login_failed);
    EXPECT_EQ(st->retry_after, add_seconds(now(), 60));
    EXPECT_EQ(st->outbox_retry_after, add_seconds(now(), 60));
    EXPECT_EQ(st->status_line->text, row.line);
    EXPECT_EQ(st->status_line->kind, LogKind::Error);
    EXPECT_FALSE(st->job_label);
  }
}

TEST_F(ListJobs, OutboxRead) {
  CoreState s = base_state();
  LogEntry known;
  known.qso = a;
  s.account_data.edit().log = {known};
  start(std::move(s));
  // One record without a call counts as received but makes no contact.
  client->logs.push_back(adif_of({a, b, c}) + "<QSO_DATE:8>20240101 <EOR>\r\n");
  const std::uint64_t log_version = lock()->log_version;
  lock()->outbox_requested = true;
  ASSERT_TRUE(run_next_job());
  Locked st = lock();
  EXPECT_EQ(st->status_line->text, "Outbox letto: 4 QSO, 2 nuovi nel tuo log.");
  EXPECT_GT(st->log_version, log_version);  // the card countries make the log's map again
  ASSERT_EQ(st->account_data->log.size(), 3u);
  EXPECT_TRUE(st->account_data->log[0].in_outbox);
  EXPECT_TRUE(st->account_data->log[2].in_outbox);
  EXPECT_EQ(st->account_data->last_outbox, now());
  EXPECT_EQ(st->outbox_retry_after, add_seconds(now(), 600));
}

// The outbox of a busy station holds hundreds of thousands of contacts. They are merged into a
// copy of the log without the lock and swapped in, so the lock covers no walk over the log.
TEST_F(ListJobs, OutboxReadMergesOutsideTheLock) {
  CoreState s = base_state();
  std::vector<Qso> sent;
  for (unsigned i = 0; i < 3000; ++i) {
    sent.push_back(qso("DL" + std::to_string(i) + "AA", make_date_time(2024, 1, 1 + i / 1440, (i / 60) % 24, i % 60)));
    if (i % 3 != 0) s.account_data.edit().log.push_back(LogEntry{sent.back(), false});
  }
  // Cards that answer contacts of the outbox, one of them new to the log.
  s.account_data.edit().cards = {card(sent[0], Status::Unconfirmed), card(sent[1], Status::Confirmed)};
  start(std::move(s));
  client->logs.push_back(adif_of(sent));
  lock()->outbox_requested = true;
  work_meter::reset();
  ASSERT_TRUE(run_next_job());
  EXPECT_EQ(work_meter::walked_under_lock(), 0U);
  Locked st = lock();
  EXPECT_EQ(st->status_line->text, "Outbox letto: 3000 QSO, 1000 nuovi nel tuo log.");
  ASSERT_EQ(st->account_data->log.size(), 3000U);
  for (const LogEntry& e : st->account_data->log) EXPECT_TRUE(e.in_outbox);
  // The merged log's tables came with it, for the window to take over, and so did the cards
  // compared with it.
  ASSERT_TRUE(st->log_tables);
  EXPECT_EQ(st->log_tables_version, st->log_version);
  EXPECT_EQ(st->log_tables->index.entries(), 3000U);
  EXPECT_EQ(st->log_tables->order.entries(), 3000U);
  ASSERT_TRUE(st->log_tables->comparisons);
  const AccountData& data = *st->account_data;
  EXPECT_EQ(*st->log_tables->comparisons, compare_cards_with_log(data.cards, data.log, LogIndex(data.log)));
  EXPECT_EQ(st->log_tables->comparisons->answers[0], LogAnswer::Answered);  // the confirmed card's
}

// A log that moved between the snapshot and the swap (an upload, an import) is not replaced:
// the contacts are merged into it as it stands, under the lock.
TEST_F(ListJobs, APreparedLogMergeMergesAgainWhenTheLogMoved) {
  CoreState s = base_state();
  s.account_data.edit().log = {LogEntry{a, false}};
  start(std::move(s));
  QsoBatches contacts;
  contacts.push_back({b, a, c});
  LogMergeWork work = prepare_log_merge_off_lock(*shared, std::move(contacts), true);
  {
    Locked st = lock();
    (void)merge_log_qsos(st->account_data.edit(), std::vector<Qso>{d}, false);
    st->log_version += 1;
  }
  work_meter::reset();
  Locked st = lock();
  const std::uint64_t version = st->log_version;
  LogList old_log;
  EXPECT_EQ(apply_log_merge_work(st, std::move(work), true, old_log), 2U);
  EXPECT_GT(work_meter::walked_under_lock(), 0U);
  EXPECT_EQ(st->log_version, version + 1);
  std::vector<std::string> calls;
  for (const LogEntry& e : st->account_data->log) calls.push_back(e.qso.call + (e.in_outbox ? "+" : ""));
  EXPECT_EQ(calls, (std::vector<std::string>{"DL1ABC+", "OE5DX", "JA1ZZZ+", "VK2AAA+"}));
}

TEST_F(ListJobs, CountryFile) {
  const std::string cty =
      "Italy:                    15:  28:  EU:   42.82:   -12.58:    -1.0:  I:\r\n    I,IK,IZ;\r\n"
      "Japan:                    25:  45:  AS:   36.40:  -138.38:    -9.0:  JA:\r\n    JA,JR;\r\n";
  struct Row {
    const char* name;
    expected<std::string, ClientError> answer;
    bool demo;
    bool unwritable;  // the data folder is a file
    bool table;
    std::string line;
    LogKind kind;
  };
  const Row rows[] = {
      {"written_and_used", cty, false, false, true, "Elenco dei paesi scaricato: ora puoi scegliere le cartoline per paese.",
       LogKind::Success},
      {"also_in_the_demo", cty, true, false, true, "Elenco dei paesi scaricato: ora puoi scegliere le cartoline per paese.",
       LogKind::Success},
      {"not_written_is_no_success", cty, false, true, true,
       "Elenco dei paesi scaricato ma non salvato sul disco: varrà fino alla chiusura del programma.", LogKind::Error},
      {"no_country_in_it", std::string("<html>not a country file</html>"), false, false, false,
       "Il file dei paesi ricevuto non è valido. Riprova più tardi.", LogKind::Error},
      {"download_fails", unexpected(unreachable), false, false, false,
       "Elenco dei paesi non scaricato. Non riesco a raggiungere eqsl.cc. Controlla la connessione a Internet.",
       LogKind::Error},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CoreState s = base_state();
    s.demo_mode = row.demo;
    if (row.unwritable) {
      s.data_dir = root / "a-file";
      std::ofstream(s.data_dir) << "x";
    }
    start(std::move(s));
    client->country_files.push_back(row.answer);
    lock()->country_file_requested = true;
    const auto slept = clocks->slept();
    ASSERT_TRUE(run_next_job());
    EXPECT_EQ(client->calls.back().page, build::country_url);
    EXPECT_EQ(clocks->slept() - slept, row.demo ? std::chrono::nanoseconds(900ms) : 0ns);
    Locked st = lock();
    EXPECT_EQ(st->status_line->text, row.line);
    EXPECT_EQ(st->status_line->kind, row.kind);
    EXPECT_EQ(st->country_table != nullptr, row.table);
    const bool on_disk = fs::exists(root / "dati" / "cty.dat");
    EXPECT_EQ(on_disk, row.table && !row.unwritable);
    if (on_disk) {
      EXPECT_EQ(read_whole_file(root / "dati" / "cty.dat").value(), cty);
      fs::remove(root / "dati" / "cty.dat");
    }
  }
}

// The demo: every job waits 900 ms first and nothing is asked of the service.
TEST_F(ListJobs, DemoJobs) {
  CoreState s = base_state();
  s.demo_mode = true;
  start(std::move(s));
  lock()->inbox_request = InboxRequest::Incremental;
  ASSERT_TRUE(run_next_job());
  EXPECT_EQ(clocks->slept(), 900ms);
  {
    Locked st = lock();
    EXPECT_EQ(st->status_line->text, "Elenco aggiornato: 2 nuove eQSL (esempio).");
    EXPECT_EQ(st->account_data->cards.size(), 2u);
    st->outbox_requested = true;
  }
  ASSERT_TRUE(run_next_job());
  EXPECT_EQ(clocks->slept(), 1800ms);
  EXPECT_EQ(lock()->status_line->text, "Outbox letto: 0 QSO, 0 nuovi nel tuo log.");
  EXPECT_TRUE(client->calls.empty());
}

// Results fetched for one set of data never land in another: entering or leaving the demo, or
// another account becoming active while the request runs, drops them.
TEST_F(ListJobs, ResultsDroppedAfterTheDataChanged) {
  using Change = std::function<void(CoreState&)>;
  const std::pair<const char*, Change> changes[] = {
      {"demo_entered", [](CoreState& s) { s.demo_mode = true; }},
      {"demo_left", [](CoreState& s) { s.demo_mode = false; }},
      {"other_account", [](CoreState& s) {
         s.settings.accounts.push_back(Account{"IZ0ZZZ", "Casa"});
         s.settings.active = 1;
       }},
  };
  using Ask = std::function<void(CoreState&)>;
  const std::pair<const char*, Ask> jobs[] = {
      {"inbox", [](CoreState& s) { s.inbox_request = InboxRequest::Full; }},
      {"outbox", [](CoreState& s) { s.outbox_requested = true; }},
      {"upload", [](CoreState& s) { s.upload_queue.push_back(PendingUpload{a, qso_match_key(a)}); }},
      {"image", [](CoreState& s) { s.account_data.edit().queue = {qso_match_key(a)}; }},
  };
  for (const auto& [change_name, change] : changes) {
    for (const auto& [job_name, ask] : jobs) {
      SCOPED_TRACE(std::string(change_name) + " during " + job_name);
      const bool in_demo = std::string_view(change_name) == "demo_left";
      CoreState s = base_state();
      s.demo_mode = in_demo;
      s.account_data.edit().cards = {card(a, Status::Unconfirmed)};
      ask(s);
      start(std::move(s));
      client = std::make_unique<ScriptedClient>(*clocks);
      client->logs = {adif_of({a, b}), adif_of({}), adif_of({b})};
      AccountData data_before;
      Pacer pacer_before;
      const auto apply = [&] {
        Locked st = lock();
        change(*st);
        data_before = st->account_data.get();
        pacer_before = st->pacer;
      };
      // The demo asks nothing of the service: there the change comes before the job runs.
      if (!in_demo) client->during_call = apply;
      std::optional<Job> job;
      JobOrigin origin;
      {
        Locked st = lock();
        job = choose_next_job(st, now(), 12);
        origin = job_origin(*st);
      }
      ASSERT_TRUE(job);
      if (in_demo) apply();
      run_job(env, *shared, *client, *job, origin);
      EXPECT_EQ(client->calls.empty(), in_demo);
      Locked st = lock();
      EXPECT_FALSE(st->job_label);
      EXPECT_FALSE(st->current_card_key);
      EXPECT_EQ(st->account_data.get(), data_before);
      EXPECT_EQ(st->pacer, pacer_before);
      EXPECT_FALSE(st->login_failed);
      // The image's key stays queued, so nothing of the dropped image is lost.
      if (std::string_view(job_name) == "image") {
        EXPECT_EQ(st->account_data->queue, KeyQueue{qso_match_key(a)});
      }
      // An upload that reached the service is not forgotten in silence.
      if (std::string_view(job_name) == "upload" && !in_demo) {
        ASSERT_TRUE(st->status_line);
        EXPECT_EQ(st->status_line->text,
                  "L'invio di 1 QSO a eQSL è finito mentre erano aperti altri dati: qui non risultano inviati. Prima "
                  "di rinviarli aggiorna l'elenco di N0CALL.");
        EXPECT_EQ(st->activity_log.size(), 1u);
      } else {
        EXPECT_FALSE(st->status_line);
        EXPECT_TRUE(st->activity_log.empty());
      }
    }
  }
}

}  // namespace
}  // namespace quiravel::testing
