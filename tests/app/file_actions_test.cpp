// The pending file actions through scripted dialogs: what each one asks, changes and reports.
#include <gtest/gtest.h>

#include <string>

#include "app/file_actions.hpp"
#include "platform/files.hpp"
#include "platform/scripted_file_dialogs.hpp"
#include "test_files/temp_dir.hpp"

namespace quiravel {
namespace {

namespace fs = std::filesystem;

// `count` ADIF records a minute apart; every `no_call_every`-th one (1-based) has no CALL.
std::string adif_log(unsigned count, unsigned no_call_every = 0) {
  // Free text before the first tag makes the header look like that of a real log, which the import
  // has to skip.
  std::string out = "Log di prova\n<ADIF_VER:5>3.1.4 <EOH>\n";
  // Record i gets the time i minutes after midnight, so 75 becomes 0115 and the contacts differ
  // from one another. The hour is not wrapped, so count has to stay below 1440 for the times to be
  // real.
  for (unsigned i = 1; i <= count; ++i) {
    const std::string minute = (i % 60 < 10 ? "0" : "") + std::to_string(i % 60);
    const std::string hour = (i / 60 < 10 ? "0" : "") + std::to_string(i / 60);
    // A skipped call leaves the rest of the record in place, so it is still a complete record up
    // to its end tag.
    if (no_call_every == 0 || i % no_call_every != 0) out += "<CALL:6>IK1ABC";
    out += "<QSO_DATE:8>20240315<TIME_ON:4>" + hour + minute + "<BAND:3>20m<MODE:2>CW<EOR>\n";
  }
  return out;
}

// Fixture that carries out one action at a time against scripted dialogs and a real shared state.
// A test queues the dialog's answer, calls run(), and then compares a snapshot from seen().
class FileActionsTest : public ::testing::Test {
 protected:
  // The import's work runs at once, and its result is applied as the next frame would.
  void run(PendingFileAction action) {
    // The importer is built anew for each run, so a limit_bytes changed by the test beforehand
    // takes effect. The starter it gets does the work in the calling thread, which means the
    // result is ready when finish() is called.
    LogImporter importer([](std::shared_ptr<LogImportTask> task) { run_log_import(*task); }, limit_bytes);
    carry_out_file_action(std::move(action), dialogs, core, importer);
    importer.finish(shared);
    EXPECT_FALSE(importer.running());
  }

  // What the user sees afterwards.
  struct Seen {
    // Empty when there is no status line, in which case kind keeps its default and says nothing.
    std::optional<std::string> status;
    LogKind kind = LogKind::Info;
    std::uint64_t version = 0;
    std::size_t log_size = 0, activity = 0;
    bool archive_dirty = false, settings_dirty = false;
  };
  // Copies the values under the lock and releases it on return, so the expectations run without
  // holding it.
  Seen seen() {
    Locked state = shared.lock();
    Seen s;
    if (state->status_line) {
      s.status = state->status_line->text;
      s.kind = state->status_line->kind;
    }
    s.version = state->data_version;
    s.log_size = state->account_data->log.size();
    s.activity = state->activity_log.size();
    s.archive_dirty = static_cast<bool>(state->archive_dirty);
    s.settings_dirty = static_cast<bool>(state->settings_dirty);
    return s;
  }
  void expect_nothing_happened() {
    const Seen s = seen();
    EXPECT_EQ(s.status, std::nullopt);
    // The version starts at 1, so 1 means that no change was counted.
    EXPECT_EQ(s.version, 1U);
    EXPECT_EQ(s.log_size, 0U);
    EXPECT_EQ(s.activity, 0U);
    EXPECT_FALSE(s.archive_dirty);
    EXPECT_FALSE(s.settings_dirty);
  }

  testing::TempDir dir;
  ScriptedFileDialogs dialogs;
  // One account, whose log the imports fill (without one an import is refused).
  std::shared_ptr<SharedState> core = [] {
    // The account goes in before the state is moved into the shared object, so it is there from
    // the first action on.
    CoreState state;
    state.settings.accounts = {Account{"IK1AAA", ""}};
    return std::make_shared<SharedState>(std::move(state), Services{std::make_shared<FakeClocks>(), nullptr, std::nullopt});
  }();
  // Members are initialised in the order they are declared, so this reference has to come after
  // core.
  SharedState& shared = *core;
  std::size_t limit_bytes = log_import_limit_bytes;
};

TEST_F(FileActionsTest, ImportAsksForTheStationLogAndMergesIt) {
  const fs::path file = dir.write("log.adi", adif_log(120));
  // The same file is imported twice. The first time all 120 contacts are new. The second time 120
  // are read and none is added, so the log stays at 120.
  for (const std::size_t added : {120U, 0U}) {
    dialogs.choose(file);
    run(ImportLog{});
    const Seen s = seen();
    EXPECT_EQ(s.status, "Log importato: 120 QSO letti, " + std::to_string(added) + " nuovi.");
    EXPECT_EQ(s.kind, LogKind::Success);
    EXPECT_EQ(s.log_size, 120U);
    EXPECT_TRUE(s.archive_dirty);
  }
  // One step for each import: 1 at the start, then 2, then 3.
  EXPECT_EQ(seen().version, 3U);  // the second import appended nothing and still counts
  // The worker's lists made from the log see the change too.
  EXPECT_EQ(shared.lock()->log_version, 3U);
  const OpenFileRequest asked{"Scegli il log della tua stazione", {{"Log ADIF", {"adi", "adif"}}, {"Tutti i file", {"*"}}}};
  EXPECT_EQ(dialogs.requests().front(), ScriptedFileDialogs::Request(asked));
}

TEST_F(FileActionsTest, ImportCountsOnlyRecordsThatGiveAContact) {
  // Records 5 and 10 have no call, which leaves 8 of the 10. The count of contacts read in the
  // message leaves them out too.
  dialogs.choose(dir.write("log.adi", adif_log(10, 5)));
  run(ImportLog{});
  EXPECT_EQ(seen().status, "Log importato: 8 QSO letti, 8 nuovi.");
  EXPECT_EQ(seen().log_size, 8U);
}

TEST_F(FileActionsTest, ImportRefusalsChangeNothing) {
  // Forty records of 76 bytes each come to more than 3000, well over this cap, while the other
  // files stay under it. The message gives the cap in whole megabytes and shows 1 even for 1000
  // bytes.
  limit_bytes = 1000;
  const struct {
    const char* what;
    fs::path file;
    std::string message;
  } cases[] = {
      {"text file", dir.write("note.txt", "Lista della spesa\n"),
       "In quel file non ci sono QSO. Serve un log in formato ADIF (.adi)."},
      {"empty file", dir.write("vuoto.adi", ""), "In quel file non ci sono QSO. Serve un log in formato ADIF (.adi)."},
      {"over the cap", dir.write("grande.adi", adif_log(40)),
       "Quel file è troppo grande per un log ADIF (al massimo 1 MB)."},
      {"removed after the dialog", dir / "sparito.adi", "Non riesco a leggere quel file."},
      {"a folder", dir.path(), "Non riesco a leggere quel file."},
  };
  // All cases share one state, so a version still at 1 after the last one shows that none of them
  // changed it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dialogs.choose(c.file);
    run(ImportLog{});
    const Seen s = seen();
    EXPECT_EQ(s.status, c.message);
    EXPECT_EQ(s.kind, LogKind::Error);
    EXPECT_EQ(s.version, 1U);
    EXPECT_EQ(s.log_size, 0U);
    EXPECT_FALSE(s.archive_dirty);
  }
}

TEST_F(FileActionsTest, ExportWritesTheTextWhereTheUserChose) {
  dialogs.choose(dir / "eqsl.adi");
  // The name in the action is the one the dialog suggests. The file goes to the path the dialog
  // returns.
  run(ExportAdif{"eqsl.adi", "<EOH>\n<CALL:5>IK1AB<EOR>\n"});
  EXPECT_EQ(read_whole_file(dir / "eqsl.adi"), "<EOH>\n<CALL:5>IK1AB<EOR>\n");
  EXPECT_EQ(seen().status, "Elenco esportato.");
  EXPECT_EQ(seen().kind, LogKind::Success);
  // An export reads nothing into the account, so it is a success that leaves the version alone.
  EXPECT_EQ(seen().version, 1U);
  const SaveFileRequest asked{"", "eqsl.adi", {{"ADIF", {"adi"}}}};
  EXPECT_EQ(dialogs.requests().front(), ScriptedFileDialogs::Request(asked));
}

TEST_F(FileActionsTest, ExportThatCannotBeWrittenWholeIsAFailure) {
  // Tests may run as root, who writes anywhere permission bits allow none: instead, a folder
  // that is a file, a file system that takes no new files, and a device that refuses every
  // byte (a short write must never read as success) where the system has them.
  std::vector<fs::path> targets = {dir.write("file", "x") / "log.adi"};
  for (const fs::path special : {"/proc/quiravel-test.adi", "/dev/full"}) {
    // The parent is what is checked, because the target itself need not exist before an export.
    if (fs::exists(special.parent_path())) targets.push_back(special);
  }
  for (const fs::path& target : targets) {
    SCOPED_TRACE(target);
    dialogs.choose(target);
    // The text is long enough to outgrow common file buffers, so some of it is written before the
    // file is closed.
    run(ExportAdif{"log.adi", std::string(100000, 'x')});
    EXPECT_EQ(seen().status, "Non riesco a scrivere quel file.");
    EXPECT_EQ(seen().kind, LogKind::Error);
  }
}

// A new folder marks the settings as changed, but shows no notice and does not count as a change
// of the data. The test does not create the folder, and the choice is still accepted as it is.
TEST_F(FileActionsTest, FolderChoiceGoesToTheSettingsQuietly) {
  dialogs.choose("/home/u/Cartoline");
  run(ChooseImagesFolder{});
  const Seen s = seen();
  EXPECT_EQ(s.status, std::nullopt);
  EXPECT_TRUE(s.settings_dirty);
  EXPECT_EQ(s.version, 1U);
  EXPECT_EQ(shared.lock()->settings.images_dir, fs::path("/home/u/Cartoline"));
  EXPECT_EQ(dialogs.requests().front(), ScriptedFileDialogs::Request(FolderRequest{"Dove salvare le cartoline"}));
}

TEST_F(FileActionsTest, CancelledDialogsDoNothing) {
  for (PendingFileAction action : {PendingFileAction(ImportLog{}), PendingFileAction(ChooseImagesFolder{}),
                                   PendingFileAction(ExportAdif{"log.adi", "x"})}) {
    // Each run uses up one scripted answer, so the cancel is queued again for each action.
    dialogs.cancel();
    run(std::move(action));
  }
  // Three requests show that each action did reach its dialog, so the unchanged state is due to
  // the cancel and not to an action that was skipped.
  EXPECT_EQ(dialogs.requests().size(), 3U);
  expect_nothing_happened();
}

// A dialog that fails is told apart from one the user cancels: the cancel is silent, this one
// leaves an error.
TEST_F(FileActionsTest, ADialogThatCannotBeShownIsReported) {
  dialogs.fail();
  run(ImportLog{});
  EXPECT_EQ(seen().status, "Non riesco ad aprire la finestra di scelta.");
  EXPECT_EQ(seen().kind, LogKind::Error);
  EXPECT_EQ(seen().log_size, 0U);
}

}  // namespace
}  // namespace quiravel
