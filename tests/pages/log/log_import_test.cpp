// A log import whose work the test runs when it chooses: the frames go on meanwhile and the
// page says so, and what the import meets when it comes back decides where its contacts go.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app_harness.hpp"
#include "core/accounts.hpp"
#include "core/state_files.hpp"
#include "demo/demo.hpp"
#include "merge/log.hpp"
#include "model/work_meter.hpp"
#include "test_files/temp_dir.hpp"

namespace quiravel {
namespace {

using testing::AppHarness;

constexpr const char* three_contacts =
    "<EOH>\n"
    "<CALL:6>IK2ABC<QSO_DATE:8>20240501<TIME_ON:4>1015<BAND:3>20m<MODE:3>SSB<EOR>\n"
    "<CALL:5>F5XYZ<QSO_DATE:8>20240502<TIME_ON:4>0900<BAND:3>40m<MODE:2>CW<EOR>\n"
    "<CALL:5>G4BBB<QSO_DATE:8>20240503<TIME_ON:4>1200<BAND:2>6m<MODE:2>CW<EOR>\n";

// Keeps the import's work until the test runs it.
struct HeldImport {
  std::shared_ptr<LogImportTask> task;
  LogImportStart start() {
    return [this](std::shared_ptr<LogImportTask> t) { task = std::move(t); };
  }
};

// Two accounts with their archives in a folder of the test, the first one open, on the log page.
struct TwoAccounts {
  testing::TempDir dir;
  std::shared_ptr<FakeClocks> clocks = std::make_shared<FakeClocks>();
  std::shared_ptr<SharedState> core = [this] {
    CoreState state;
    state.data_dir = dir.path();
    state.settings.accounts = {Account{"IK1AAA", ""}, Account{"IK1BBB", ""}};
    return std::make_shared<SharedState>(std::move(state),
                                         Services{clocks, std::make_shared<MemoryPasswordStore>(), {}});
  }();
  AppHarness h{clocks, core};
  HeldImport held;

  TwoAccounts() {
    h.app.log_import = LogImporter(held.start());
    h.with_state([&](Locked& state) {
      state->account_data.edit().log.push_back(testing::log_entry("IK0OLD", 0));
      return ++state->data_version;
    });
    h.app.go_to_page(Page::LogPage);
    h.driver.step();
  }

  // Chooses the file and clicks the import button; the work waits in `held`.
  void start_import() {
    h.dialogs.choose(dir.write("stazione.adi", three_contacts));
    ASSERT_TRUE(h.driver.click("Importa file ADIF…"));
    h.driver.step();
    ASSERT_TRUE(held.task);
  }

  std::size_t log_size() {
    return h.with_state([](Locked& state) { return state->account_data->log.size(); });
  }
  std::string status() {
    return h.with_state([](Locked& state) { return state->status_line ? state->status_line->text : std::string(); });
  }
};

TEST(LogImport, FramesGoOnWhileTheFileIsReadAndThePageSaysSo) {
  TwoAccounts t;
  t.start_import();
  for (int frame = 0; frame < 3; ++frame) {
    t.h.driver.step();
    const WidgetRecord import = t.h.driver.widget("Importa file ADIF…");
    EXPECT_FALSE(import.enabled);
    EXPECT_EQ(import.hover_text, "Aspetta la fine dell'importazione in corso");
    ASSERT_TRUE(t.h.commands.repaint_after);
    EXPECT_LE(*t.h.commands.repaint_after, 0.1);
  }
  // The held button opens no second dialog, and nothing reached the log yet.
  (void)t.h.driver.click("Importa file ADIF…");
  t.h.driver.step();
  EXPECT_EQ(t.h.dialogs.requests().size(), 1U);
  EXPECT_EQ(t.log_size(), 1U);

  run_log_import(*t.held.task);
  t.h.driver.step(2);
  EXPECT_EQ(t.status(), "Log importato: 3 QSO letti, 3 nuovi.");
  EXPECT_EQ(testing::drawn_rows(t.h), (std::vector<std::string>{"G4BBB", "F5XYZ", "IK2ABC", "IK0OLD"}));
  EXPECT_TRUE(t.h.driver.widget("Importa file ADIF…").enabled);
  EXPECT_FALSE(t.h.app.log_import.running());
}

TEST(LogImport, WhatChangedMeanwhileDecidesWhereTheContactsGo) {
  const std::string dropped = "Log non importato: nel frattempo hai cambiato account o dati di esempio.";
  const struct {
    const char* what;
    void (*change)(Locked&, Instant);
    bool merged;
  } cases[] = {
      {"another account opened", [](Locked& s, Instant) { ASSERT_TRUE(switch_account(s, 1)); }, false},
      {"the sample data opened", [](Locked& s, Instant now) { open_sample_data(s, now); }, false},
      {"the same account re-read from disk", [](Locked& s, Instant) { reload_from_disk(s); }, true},
      {"the outbox read into the same log",
       [](Locked& s, Instant) {
         (void)merge_log_qsos(s->account_data.edit(), std::vector<Qso>{testing::log_entry("IK9OUT", 60).qso}, true);
         s->data_version += 1;
         s->log_version += 1;
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TwoAccounts t;
    t.h.with_state([](Locked& state) {  // on disk, for the re-read
      state->settings_dirty = state->archive_dirty = true;
      return save_dirty_state(state), 0;
    });
    t.start_import();
    t.h.with_state([&](Locked& state) { return c.change(state, t.clocks->utc_now()), 0; });
    const std::size_t before = t.log_size();
    const std::uint64_t version = t.h.with_state([](Locked& state) { return state->log_version; });

    run_log_import(*t.held.task);
    t.h.driver.step();
    EXPECT_EQ(t.log_size(), before + (c.merged ? 3 : 0));
    EXPECT_EQ(t.status(), c.merged ? "Log importato: 3 QSO letti, 3 nuovi." : dropped);
    EXPECT_EQ(t.h.with_state([](Locked& state) { return state->log_version; }), version + (c.merged ? 1 : 0));
    EXPECT_FALSE(t.h.app.log_import.running());
  }
}

// The frame that applies an import swaps the merged log in together with its tables, made on
// the import's thread: the log's index and time order and the log table's order keys. The lock
// covers no walk over the log, even with the table sorted by band.
TEST(LogImport, TheApplyingFrameBuildsNoTableOfTheLogUnderTheLock) {
  TwoAccounts t;
  t.h.app.sort_states[static_cast<std::size_t>(TableIndex::Log)] = SortState{2, false};
  t.h.driver.step();
  t.start_import();
  run_log_import(*t.held.task);
  work_meter::reset();
  t.h.driver.step(2);
  EXPECT_EQ(t.status(), "Log importato: 3 QSO letti, 3 nuovi.");
  EXPECT_EQ(work_meter::walked_under_lock(), 0U);
  // Longest wave first, newest first within a band.
  EXPECT_EQ(testing::drawn_rows(t.h), (std::vector<std::string>{"F5XYZ", "IK2ABC", "IK0OLD", "G4BBB"}));
}

// A first start with an empty data folder: no account yet, no sample data. A log imported now
// would belong to no archive, be shown and announced, and then vanish at the first account
// saved; the import waits for an account instead, and once there is one the log reaches its
// archive on disk.
TEST(LogImport, WaitsForTheFirstAccountAndThenReachesItsArchive) {
  testing::TempDir dir;
  auto clocks = std::make_shared<FakeClocks>();
  CoreState empty_folder;
  empty_folder.data_dir = dir.path();
  auto core = std::make_shared<SharedState>(std::move(empty_folder),
                                            Services{clocks, std::make_shared<MemoryPasswordStore>(), {}});
  AppHarness h{clocks, core};
  const std::string why = "Prima inserisci un account in Impostazioni: il log si salva con i dati dell'account";
  const auto log_size = [&] { return h.with_state([](Locked& state) { return state->account_data->log.size(); }); };
  const auto status = [&] {
    return h.with_state([](Locked& state) { return state->status_line ? state->status_line->text : std::string(); });
  };
  h.app.go_to_page(Page::LogPage);
  h.driver.step();

  const WidgetRecord refused = h.driver.widget("Importa file ADIF…");
  EXPECT_FALSE(refused.enabled);
  EXPECT_EQ(refused.hover_text, why);
  // An import asked for all the same (a click that reached the page before the button went
  // grey) opens no dialog, imports nothing and says why.
  h.dialogs.choose(dir.write("stazione.adi", three_contacts));
  h.app.pending_file_action = ImportLog{};
  h.driver.step(2);
  EXPECT_TRUE(h.dialogs.requests().empty());
  EXPECT_EQ(h.dialogs.answers_left(), 1U);  // the file stays chosen for the import below
  EXPECT_EQ(log_size(), 0U);
  EXPECT_EQ(status(), why);

  h.with_state([](Locked& state) { return save_account(state, 0, Account{"IK1AAA", ""}, "segreta"); });
  h.driver.step();
  EXPECT_TRUE(h.driver.widget("Importa file ADIF…").enabled);
  ASSERT_TRUE(h.driver.click("Importa file ADIF…"));
  h.driver.step(2);
  EXPECT_EQ(status(), "Log importato: 3 QSO letti, 3 nuovi.");
  const std::filesystem::path archive = h.with_state([](Locked& state) {
    save_dirty_state(state);
    return *archive_path(*state);
  });
  StorageState storage;
  const std::optional<AccountData> stored = load_archive_file(archive, *clocks, storage);
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->log.size(), 3U);
}

}  // namespace
}  // namespace quiravel
