// The road of one confirmation end to end: the window's frames select a card, confirm it and
// send it; the real worker uploads it to the fake eQSL service in virtual time; the card moves
// to "Inviate" and its detail tells that the confirmation was sent.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "app_harness.hpp"
#include "fake_eqsl/client_for_fake.hpp"
#include "fake_eqsl/fake_eqsl.hpp"
#include "fake_eqsl/sample_accounts.hpp"
#include "fake_eqsl/spinning_clocks.hpp"
#include "jobs/worker.hpp"
#include "model/groups.hpp"
#include "platform/memory_password_store.hpp"

namespace quiravel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class ConfirmationRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto& account : fake::sample_accounts()) fake.add_account(std::move(account));
    char pattern[] = "/tmp/qv-road-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    CoreState s;
    s.data_dir = root / "dati";
    fs::create_directories(s.data_dir);
    s.settings.accounts = {Account{"N0CALL", ""}};
    s.settings.auto_sync_hours = 0;
    s.settings.paused = true;  // no image downloads: only the sync and the upload
    s.password = "segreta";
    s.inbox_request = InboxRequest::Full;
    shared = std::make_shared<SharedState>(
        std::move(s), Services{std::make_shared<fake::SpinningClocks>(clock), std::make_shared<MemoryPasswordStore>(),
                               root / "Documenti"});
    worker = std::thread(run_worker, WorkerEnv{}, shared, std::unique_ptr<EqslClient>(fake::client_for(fake)));
  }
  void TearDown() override {
    if (worker.joinable()) {
      shared->lock()->quit_requested = true;
      worker.join();
    }
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  // Draws frames (in real time, a few milliseconds apart) until `done` holds for the state.
  void frames_until(testing::AppHarness& h, const std::function<bool(const CoreState&)>& done, const char* what) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    for (;;) {
      h.driver.step();
      if (h.with_state([&](Locked& st) { return done(*st); })) return;
      if (std::chrono::steady_clock::now() > deadline) FAIL() << "timed out waiting for " << what;
      std::this_thread::sleep_for(2ms);
    }
  }

  fake::FakeEqsl fake;
  fs::path root;
  std::shared_ptr<FakeClocks> clock = std::make_shared<FakeClocks>(make_instant(2025, 3, 1, 12, 0, 0));
  std::shared_ptr<SharedState> shared;
  std::thread worker;
};

std::optional<std::size_t> find_card(const CoreState& st, std::string_view call) {
  const auto& cards = st.account_data->cards;
  for (std::size_t i = 0; i < cards.size(); ++i) {
    if (cards[i].qso.call == call) return i;
  }
  return std::nullopt;
}

TEST_F(ConfirmationRoad, SelectConfirmSendUploadAndTheCardIsSent) {
  testing::AppHarness h(clock, shared);
  frames_until(h, [](const CoreState& s) { return s.account_data->last_sync.has_value(); }, "the inbox sync");

  // The user's log holds the contact exactly as the card tells it.
  std::string key;
  std::size_t card = 0;
  h.with_state([&](Locked& st) {
    card = *find_card(*st, "DL1ABC");
    AccountData& data = st->account_data.edit();
    data.log.push_back(LogEntry{data.cards[card].qso, false});
    key = qso_match_key(data.cards[card].qso);
    ++st->data_version;
    ++st->log_version;
    return 0;
  });
  h.app.selected = key;
  h.driver.step(2);
  EXPECT_EQ(h.app.page_cache.log_matches[card].kind, LogMatchKind::Exact);

  ASSERT_TRUE(h.driver.click("Conferma…"));
  h.driver.step();
  ASSERT_TRUE(h.app.confirm_items);
  ASSERT_TRUE(h.driver.click("Conferma su eQSL"));
  frames_until(h, [&](const CoreState& s) { return s.account_data->cards[card].sent_at.has_value(); }, "the upload");

  h.driver.step(2);
  h.with_state([&](Locked& st) {
    EXPECT_TRUE(st->upload_queue.empty());
    EXPECT_TRUE(card_in_group(CardPage::ToConfirm, 5, st->account_data->cards, card, h.app.page_cache.log_matches,
                              h.app.page_cache.swl_matches));
    return 0;
  });
  const auto outbox = fake.account("N0CALL").outbox;
  EXPECT_TRUE(std::any_of(outbox.begin(), outbox.end(), [](const fake::OutboxQso& q) { return q.call == "DL1ABC"; }));
  // The chip "Inviate" now counts it, and the card there offers no confirmation any more.
  ASSERT_TRUE(h.driver.click("Inviate  1"));
  h.app.selected = key;
  h.driver.step(2);
  EXPECT_FALSE(h.driver.widgets().find_label("Conferma…"));
  EXPECT_FALSE(h.driver.widgets().find_label("Ignora"));
}

}  // namespace
}  // namespace quiravel
