// The real worker thread and the real client against the fake eQSL service, in virtual time:
// the thread's every sleep moves a fake clock forward at once.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <tuple>

#include "core/activity.hpp"
#include "country/country_table.hpp"
#include "fake_eqsl/client_for_fake.hpp"
#include "fake_eqsl/fake_eqsl.hpp"
#include "fake_eqsl/sample_accounts.hpp"
#include "fake_eqsl/spinning_clocks.hpp"
#include "jobs/worker.hpp"
#include "merge/inbox.hpp"
#include "model/keys.hpp"
#include "platform/memory_password_store.hpp"

namespace quiravel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using fake::SpinningClocks;

class WorkerService : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto& account : fake::sample_accounts()) fake.add_account(std::move(account));
    char pattern[] = "/tmp/qv-worker-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    fs::create_directories(root / "dati");
    fake.set_listener([this](const fake::Request& r) {
      if (r.path != "/qslcard/GeteQSL.cfm") return;
      const std::lock_guard lock(mutex);
      card_requests.push_back(virtual_clock->utc_now());
    });
  }

  void TearDown() override {
    stop();
    fake.set_listener(nullptr);
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  void start(std::string password, const std::function<void(CoreState&)>& setup = nullptr) {
    CoreState s;
    s.data_dir = root / "dati";
    s.settings.accounts = {Account{"N0CALL", ""}};
    s.settings.auto_sync_hours = 0;
    s.password = std::move(password);
    if (setup) setup(s);
    auto clocks = std::make_shared<SpinningClocks>(virtual_clock);
    shared = std::make_shared<SharedState>(std::move(s), Services{clocks, std::make_shared<MemoryPasswordStore>(), root / "Documenti"});
    WorkerEnv env;
    env.keep_awake = keep_awake;
    worker = std::thread(run_worker, std::move(env), shared, std::unique_ptr<EqslClient>(fake::client_for(fake)));
  }

  // Sets the stop flag and waits for the thread to end.
  void stop() {
    if (!worker.joinable()) return;
    shared->lock()->quit_requested = true;
    worker.join();
  }

  // Waits (in real time) until `done` holds for the state.
  void wait_until(const std::function<bool(const CoreState&)>& done, const char* what) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    for (;;) {
      {
        Locked st = shared->lock();
        if (done(*st)) return;
      }
      if (std::chrono::steady_clock::now() > deadline) FAIL() << "timed out waiting for " << what;
      std::this_thread::sleep_for(2ms);
    }
  }

  std::vector<Instant> card_request_times() {
    const std::lock_guard lock(mutex);
    return card_requests;
  }

  fake::FakeEqsl fake;
  fs::path root;
  std::shared_ptr<FakeClocks> virtual_clock = std::make_shared<FakeClocks>(make_instant(2025, 3, 1, 12, 0, 0));
  std::shared_ptr<FakeKeepAwake> keep_awake = std::make_shared<FakeKeepAwake>();
  std::shared_ptr<SharedState> shared;
  std::thread worker;
  std::mutex mutex;
  std::vector<Instant> card_requests;
};

const Card* find(const CoreState& st, std::string_view call) {
  for (const Card& c : st.account_data->cards) {
    if (c.qso.call == call) return &c;
  }
  return nullptr;
}

// An inbox sync brings the cards, their images are fetched at the pace of the rules and stored
// in the cards folder, and an upload confirms one of them.
TEST_F(WorkerService, SyncImagesAndUpload) {
  start("segreta");
  shared->lock()->inbox_request = InboxRequest::Full;
  wait_until([](const CoreState& s) { return s.account_data->last_sync.has_value(); }, "the inbox sync");
  std::vector<std::string> keys;
  {
    Locked st = shared->lock();
    ASSERT_EQ(st->account_data->cards.size(), 12u);
    EXPECT_EQ(find(*st, "I2XYZ")->confirm, Status::Confirmed);
    EXPECT_EQ(find(*st, "DL1ABC")->confirm, Status::Unconfirmed);
    for (const Card& c : st->account_data->cards) keys.push_back(qso_match_key(c.qso));
    EXPECT_EQ(queue_images(st, keys, false), 12u);
  }
  wait_until(
      [](const CoreState& s) {
        if (!s.account_data->queue.empty() || s.current_card_key) return false;
        for (const Card& c : s.account_data->cards) {
          if (!c.image && !c.image_error) return false;
        }
        return true;
      },
      "every image");
  const fs::path folder = root / "Documenti" / "Cartoline eQSL" / "N0CALL";
  {
    Locked st = shared->lock();
    EXPECT_EQ(find(*st, "DL1ABC")->image, (folder / "DL1ABC_20231105_1228_40m_FT4.jpg").string());
    EXPECT_EQ(find(*st, "9A/N0CALL")->image, (folder / "9A-N0CALL_20240305_1407_20m_SSB.jpg").string());
    EXPECT_EQ(find(*st, "EA3QRP")->image_error, "Hai rifiutato questa eQSL sul sito.");
    EXPECT_EQ(find(*st, "VK2AAA")->image_error, "Immagine non disponibile: va chiesta a chi l'ha inviata.");
    EXPECT_EQ(find(*st, "OE5DX")->image_error, "Risposta inattesa da eQSL: il file non è un'immagine");
    for (const Card& c : st->account_data->cards) {
      if (c.image) {
        EXPECT_TRUE(fs::is_regular_file(*c.image)) << *c.image;
      }
    }
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 9);
  const auto times = card_request_times();
  ASSERT_EQ(times.size(), 12u);
  for (std::size_t i = 1; i < times.size(); ++i) EXPECT_GE(seconds_between(times[i], times[i - 1]), 12) << i;

  // The user confirms DL1ABC's card.
  std::string key;
  {
    Locked st = shared->lock();
    const Card& c = *find(*st, "DL1ABC");
    key = qso_match_key(c.qso);
    st->upload_queue.push_back(PendingUpload{c.qso, key});
  }
  wait_until([](const CoreState& s) { return find(s, "DL1ABC")->sent_at.has_value(); }, "the upload");
  {
    Locked st = shared->lock();
    EXPECT_EQ(st->status_line->text, "eQSL ha registrato 1 QSO su 1.");
    ASSERT_EQ(st->account_data->log.size(), 1u);
    EXPECT_TRUE(st->account_data->log[0].in_outbox);
  }
  const auto outbox = fake.account("N0CALL").outbox;
  EXPECT_TRUE(std::any_of(outbox.begin(), outbox.end(), [](const fake::OutboxQso& q) { return q.call == "DL1ABC"; }));
  stop();
  EXPECT_TRUE(fs::exists(root / "dati" / "archivio-N0CALL.json"));
}

// A refused login ("No such Username/Password found") stops every job that needs it, the
// automatic sync included; the requests stay pending.
TEST_F(WorkerService, LoginFailureStopsTheJobs) {
  start("sbagliata", [&](CoreState& s) {
    s.settings.auto_sync_hours = 1;
    s.account_data.edit().last_sync = add_seconds(virtual_clock->utc_now(), -7200);
  });
  shared->lock()->outbox_requested = true;
  wait_until([](const CoreState& s) { return s.login_failed && !s.job_label; }, "the refused login");
  // Let the worker go round a while longer: no second try every minute.
  const Instant later = add_seconds(virtual_clock->utc_now(), 600);
  wait_until([&](const CoreState&) { return virtual_clock->utc_now() > later; }, "ten minutes");
  EXPECT_EQ(fake.requests_to(fake::service_host).size(), 1u);
  Locked st = shared->lock();
  EXPECT_TRUE(st->outbox_requested);
  EXPECT_EQ(st->status_line->text,
            "Aggiornamento non riuscito. eQSL non ha accettato nominativo o password. Controllali in Impostazioni.");
}

// The card keys the image jobs start from: three cards of the sample inbox, queued.
void queue_three_cards(CoreState& s) {
  auto& d = s.account_data.edit();
  for (const auto& [call, when, band, mode, submode] :
       {std::tuple{"DL1ABC", make_date_time(2023, 11, 5, 12, 28), "40m", "MFSK", "FT4"},
        std::tuple{"I2XYZ", make_date_time(2023, 12, 1, 19, 0), "80m", "CW", ""},
        std::tuple{"HB9ZZ", make_date_time(2024, 7, 1, 20, 0), "160m", "CW", ""}}) {
    Card c;
    c.qso.call = call;
    c.qso.when = when;
    c.qso.band = band;
    c.qso.mode = mode;
    c.qso.submode = submode;
    d.cards.push_back(c);
    d.queue.push_back(qso_match_key(c.qso));
  }
}

// The overload notice without an image: a pause of two minutes, then the slower pace; the card
// stays queued and comes first once the service answers again.
TEST_F(WorkerService, OverloadNoticePausesAndKeepsTheCard) {
  // Only the first card request gets the notice.
  fake.set_throttling(fake::Throttle::WithoutImage);
  fake.set_listener([this](const fake::Request& r) {
    if (r.path != "/qslcard/GeteQSL.cfm") return;
    fake.set_throttling(fake::Throttle::Off);
    const std::lock_guard lock(mutex);
    card_requests.push_back(virtual_clock->utc_now());
  });
  start("segreta", queue_three_cards);
  wait_until([](const CoreState& s) { return s.pacer.hold_until.has_value() && !s.job_label; }, "the overload notice");
  {
    Locked st = shared->lock();
    EXPECT_EQ(st->account_data->queue.size(), 3u);
    EXPECT_FALSE(st->account_data->cards[0].image_error);
    EXPECT_FALSE(st->account_data->cards[0].image);
    EXPECT_EQ(st->status_line->text, "eQSL segnala un sovraccarico: pausa di 2 minuti, poi ritmo dimezzato per mezz'ora.");
  }
  wait_until([](const CoreState& s) { return s.account_data->queue.empty() && !s.job_label; }, "every image");
  const auto times = card_request_times();
  ASSERT_EQ(times.size(), 4u);  // the notice, then each card once
  EXPECT_GE(seconds_between(times[1], times[0]), 120);
  for (std::size_t i = 2; i < times.size(); ++i) EXPECT_GE(seconds_between(times[i], times[i - 1]), 30) << i;
  Locked st = shared->lock();
  for (const Card& c : st->account_data->cards) EXPECT_TRUE(c.image) << c.qso.call;
}

// An account whose membership allows no images: said once, no further card request, and the
// queue kept whole for when the user acts.
TEST_F(WorkerService, MembershipRefusalIsSaidOnceAndKeepsTheQueue) {
  fake::Account regular = fake::sample_accounts().front();
  regular.call = "IK0REG";
  regular.card_access = fake::CardAccess::RegularMember;
  fake.add_account(regular);
  start("segreta", [](CoreState& s) {
    s.settings.accounts = {Account{"IK0REG", ""}};
    s.settings.auto_download = true;
    s.settings.keep_awake = true;
    queue_three_cards(s);
  });
  wait_until([](const CoreState& s) { return s.images_refused_for.has_value() && !s.job_label; }, "the refusal");
  const Instant later = add_seconds(virtual_clock->utc_now(), 3600);
  wait_until([&](const CoreState&) { return virtual_clock->utc_now() > later; }, "an hour");
  EXPECT_EQ(card_request_times().size(), 1u);
  Locked st = shared->lock();
  EXPECT_EQ(st->account_data->queue.size(), 3u);
  for (const Card& c : st->account_data->cards) EXPECT_FALSE(c.image_error) << c.qso.call;
  const std::string said =
      "eQSL non permette a questo account di scaricare le immagini delle cartoline: User is Regular member but must be "
      "at least Silver to download mass eQSLs. Lo scaricamento delle immagini resta fermo finché non premi Riprova nella "
      "pagina Scarica immagini; la coda è conservata.";
  EXPECT_EQ(std::count_if(st->activity_log.begin(), st->activity_log.end(),
                          [&](const ActivityEntry& e) { return e.text == said; }),
            1);
  EXPECT_FALSE(keep_awake->awake());
}

// "Result: 0 out of 0 records added" for a file with a contact: nothing counts as sent.
TEST_F(WorkerService, UploadNotUnderstoodMarksNothingSent) {
  fake.set_uploads_understood(false);
  start("segreta", [](CoreState& s) {
    queue_three_cards(s);
    s.settings.paused = true;  // only the upload here
    const Card& c = s.account_data->cards[0];
    s.upload_queue.push_back(PendingUpload{c.qso, qso_match_key(c.qso)});
  });
  wait_until([](const CoreState& s) { return s.upload_queue.empty() && !s.job_label && s.status_line; }, "the upload");
  Locked st = shared->lock();
  EXPECT_EQ(st->status_line->text,
            "eQSL non ha accettato il file inviato (0 QSO su 0): nessuno dei 1 QSO risulta registrato.");
  EXPECT_EQ(st->status_line->kind, LogKind::Error);
  EXPECT_FALSE(st->account_data->cards[0].sent_at);
  EXPECT_TRUE(st->account_data->log.empty());
}

// An error page served where the ".adi" file should be is no empty inbox: a full re-read must
// not mark every card as gone.
TEST_F(WorkerService, ErrorPageInsteadOfTheFileKeepsTheCards) {
  start("segreta", [](CoreState& s) {
    Card c;
    c.qso.call = "DL1ABC";
    c.qso.when = make_date_time(2023, 11, 5, 12, 28);
    c.qso.band = "40m";
    c.qso.mode = "MFSK";
    c.qso.submode = "FT4";
    c.confirm = Status::Unconfirmed;
    s.account_data.edit().cards = {c};
  });
  fake::Fault page;
  page.kind = fake::Fault::Kind::Page;
  page.path = "/downloadedfiles/";
  page.text = "<html><body><h1>Server busy</h1><p>Please try later.</p></body></html>";
  fake.push_fault(page);
  shared->lock()->inbox_request = InboxRequest::Full;
  wait_until([](const CoreState& s) { return s.retry_after.has_value() && !s.job_label; }, "the failed sync");
  Locked st = shared->lock();
  ASSERT_EQ(st->account_data->cards.size(), 1u);
  EXPECT_EQ(st->account_data->cards[0].confirm, Status::Unconfirmed);
  EXPECT_FALSE(st->account_data->last_sync);
  EXPECT_EQ(st->status_line->text,
            "Aggiornamento non riuscito. Risposta inattesa da eQSL: il file ricevuto non è in formato ADIF");
}

// A country file that does not come whole and as itself (a redirect, a body ended only by the
// close, a page with no country in it) replaces nothing: the table in use and the file on disk
// stay as they were.
TEST_F(WorkerService, BadCountryFileReplacesNothing) {
  struct Row {
    const char* name;
    std::function<void()> misbehave;
    const char* line;
  };
  const auto fault = [this](fake::Fault::Kind kind, int status, std::string text) {
    fake::Fault f;
    f.kind = kind;
    f.path = "/cty/";
    f.status = status;
    f.text = std::move(text);
    fake.push_fault(f);
  };
  const Row rows[] = {
      {"redirected", [&] { fault(fake::Fault::Kind::Redirect, 301, "https://www.country-files.com/moved"); },
       "Elenco dei paesi non scaricato. Risposta inattesa da eQSL: codice 301"},
      {"ended by the close", [&] { fault(fake::Fault::Kind::CloseEnded, 200, {}); },
       "Elenco dei paesi non scaricato. Non riesco a raggiungere eqsl.cc. Controlla la connessione a Internet."},
      {"no country in it", [&] { fake.set_country_file("<html><body>Moved.</body></html>"); },
       "Il file dei paesi ricevuto non è valido. Riprova più tardi."},
  };
  const auto before = std::make_shared<const CountryTable>(parse_country_file(fake::sample_country_file()));
  ASSERT_TRUE(before->valid());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    row.misbehave();
    start("segreta", [&](CoreState& s) {
      s.country_table = before;
      s.country_file_requested = true;
    });
    wait_until([](const CoreState& s) { return s.status_line.has_value() && !s.job_label; }, "the country file");
    {
      Locked st = shared->lock();
      EXPECT_EQ(st->status_line->text, row.line);
      EXPECT_EQ(st->country_table, before);
    }
    EXPECT_FALSE(fs::exists(root / "dati" / "cty.dat"));
    stop();
  }
}

}  // namespace
}  // namespace quiravel
