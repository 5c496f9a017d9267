#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#if !defined(_WIN32) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define QUIRAVEL_ADDRESS_SPACE_LIMIT 1  // the sanitizers reserve far more address space than they use
#endif

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "core_fixture.hpp"

namespace quiravel::testing {
namespace {

constexpr std::string_view save_failed = "Non riesco a salvare l'archivio sul disco. Controlla lo spazio libero.";

using StateFiles = CoreTest;

std::size_t count_messages(Locked& st, std::string_view text) {
  return static_cast<std::size_t>(std::count_if(st->activity_log.begin(), st->activity_log.end(),
                                                [&](const ActivityEntry& e) { return e.text == text; }));
}

TEST_F(StateFiles, FirstStartUsesDefaultsAndWritesNothing) {
  auto shared = start();
  Locked st = shared->lock();
  EXPECT_EQ(st->settings, Settings{});
  EXPECT_EQ(st->pacer, Pacer{});
  EXPECT_EQ(st->account_data.get(), AccountData{});
  EXPECT_EQ(active_account(st->settings), nullptr);
  EXPECT_FALSE(archive_path(*st));
  EXPECT_EQ(st->data_version, 2u);
  EXPECT_FALSE(st->country_table);
  ASSERT_TRUE(st->card_countries);
  EXPECT_TRUE(st->card_countries->empty());
  EXPECT_EQ(st->inbox_request, InboxRequest::None);
  EXPECT_FALSE(st->password);
  EXPECT_EQ(store->calls().read, 0u);
  save_dirty_state(st);
  EXPECT_TRUE(listing().empty());
  EXPECT_EQ(images_folder(st), root_ / "Documenti" / "Cartoline eQSL");
}

TEST_F(StateFiles, StartReadsTheFilesOnDisk) {
  Settings s = settings_with({{"N0CALL", ""}, {"N0CALL", "casa"}}, 7);
  s.rules.gap_secs = 2;
  write_settings(s);
  Pacer p;
  p.errors = 3;
  write("tempi.json", pacer_to_json(p));
  write_archive("N0CALL_casa", "second");
  write_archive("N0CALL", "first");
  write("cty.dat", read_whole_file(QUIRAVEL_TEST_DATA "/country/mini.dat").value());
  ASSERT_TRUE(store->write("N0CALL_casa", "pw"));

  auto shared = start(true);
  Locked st = shared->lock();
  EXPECT_EQ(st->settings.active, 1u);
  EXPECT_EQ(st->settings.rules.gap_secs, 11u);
  EXPECT_EQ(st->pacer.errors, 3u);
  EXPECT_EQ(loaded_marker(st), "second");
  EXPECT_EQ(st->password, "pw");
  EXPECT_TRUE(st->screenshot_mode);
  ASSERT_TRUE(st->country_table);
  EXPECT_EQ(st->country_table->names.front(), "Fed. Rep. of Germany");
  EXPECT_EQ(images_folder(st), root_ / "Documenti" / "Cartoline eQSL" / "N0CALL_casa");
  EXPECT_EQ(images_folder(*st, std::nullopt), dir / "Cartoline eQSL" / "N0CALL_casa");
  st->settings.images_dir = "/srv/cards";
  EXPECT_EQ(images_folder(st), fs::path("/srv/cards/N0CALL_casa"));
}

TEST_F(StateFiles, CountryFileWithoutEntitiesGivesNoTableAndStays) {
  write("cty.dat", "nothing useful here;");
  auto shared = start();
  EXPECT_FALSE(shared->lock()->country_table);
  EXPECT_EQ(listing(), std::vector<std::string>{"cty.dat"});
}

TEST_F(StateFiles, DamagedFilesAreSetAsideAndTheRestStillLoads) {
  const std::int64_t now = clocks->utc_now().secs;
  const std::string secs = std::to_string(now);
  const struct {
    const char* what;
    const char* file;
    std::string bytes;
    const char* aside;
  } cases[] = {
      {"opening brace only", "impostazioni.json", "{", "impostazioni.rovinato-"},
      {"empty", "tempi.json", "", "tempi.rovinato-"},
      {"byte-order mark", "impostazioni.json", "\xEF\xBB\xBF{}", "impostazioni.rovinato-"},
      {"text after the value", "tempi.json", "{} x", "tempi.rovinato-"},
      {"repeated key", "archivio-N0CALL.json", R"({"queue":[],"queue":[]})", "archivio-N0CALL.rovinato-"},
  };
  for (const auto& c : cases) {
    fresh_folder();
    Settings s = settings_with({{"N0CALL", ""}}, 0);
    s.auto_sync_hours = 5;
    if (std::string_view(c.file) != "impostazioni.json") write_settings(s);
    write(c.file, c.bytes);
    auto shared = start();
    Locked st = shared->lock();
    const std::string aside_name = std::string(c.aside) + secs + ".json";
    EXPECT_FALSE(exists(c.file)) << c.what;
    EXPECT_EQ(read(aside_name), c.bytes) << c.what;
    if (std::string_view(c.file) != "impostazioni.json") {
      EXPECT_EQ(st->settings.auto_sync_hours, 5u) << c.what;
    }
    EXPECT_TRUE(st->activity_log.empty()) << c.what;  // nothing is shown

    // The name is free again: the next save writes a fresh file there.
    st->archive_dirty = st->settings_dirty = true;
    save_dirty_state(st);
    EXPECT_TRUE(exists(c.file)) << c.what;
    EXPECT_TRUE(st->activity_log.empty()) << c.what;
  }
}

TEST_F(StateFiles, UnreadableOrStuckFilesAreNeverOverwritten) {
  const std::string secs = std::to_string(clocks->utc_now().secs);
  const struct {
    const char* what;
    bool archive;  // the archive rather than the settings file
    bool stuck;    // damaged, and its damaged name is taken by a folder, so it cannot move
  } cases[] = {
      {"settings file is a folder", false, false},
      {"archive is a folder", true, false},
      {"damaged settings that cannot be set aside", false, true},
      {"damaged archive that cannot be set aside", true, true},
  };
  for (const auto& c : cases) {
    fresh_folder();
    const std::string file = c.archive ? "archivio-N0CALL.json" : "impostazioni.json";
    if (c.archive) write_settings(settings_with({{"N0CALL", ""}}, 0));
    if (c.stuck) {
      write(file, "{");
      const std::string stem = c.archive ? "archivio-N0CALL" : "impostazioni";
      write(stem + ".rovinato-" + secs + ".json/inside", "x");
    } else {
      write(file + "/inside", "x");
    }
    auto shared = start();
    Locked st = shared->lock();
    if (!c.stuck) {
      EXPECT_EQ(clocks->slept(), std::chrono::milliseconds(200)) << c.what;  // retried briefly
    }

    for (int i = 0; i < 3; ++i) {
      st->archive_dirty = st->settings_dirty = true;
      save_dirty_state(st);
    }
    EXPECT_EQ(c.stuck ? read(file) : read(file + "/inside"), c.stuck ? "{" : "x") << c.what;
    EXPECT_EQ(count_messages(st, save_failed), 1u) << c.what;  // once per run of failures
    EXPECT_EQ(st->status_line->kind, LogKind::Error);
    // The failed file keeps its mark for the next attempt; the other one was written.
    EXPECT_TRUE(c.archive ? st->archive_dirty : st->settings_dirty) << c.what;
    EXPECT_FALSE(c.archive ? st->settings_dirty : st->archive_dirty) << c.what;
    EXPECT_TRUE(exists("tempi.json")) << c.what;
  }
}

TEST_F(StateFiles, FailedWritesAreRetriedAndReportedOncePerRun) {
  write_settings(settings_with({{"N0CALL", ""}}, 0));
  auto shared = start();
  Locked st = shared->lock();
  write("tempi.tmp/block", "x");  // the safe write of tempi.json cannot make its temporary file
  st->pacer.errors = 4;
  st->settings.auto_sync_hours = 3;
  st->settings_dirty = true;
  save_dirty_state(st);
  EXPECT_EQ(settings_from_json(read("impostazioni.json"))->auto_sync_hours, 3u);  // written all the same
  EXPECT_FALSE(exists("tempi.json"));
  EXPECT_TRUE(st->settings_dirty);
  save_dirty_state(st);
  EXPECT_EQ(count_messages(st, save_failed), 1u);

  fs::remove_all(dir / "tempi.tmp");
  save_dirty_state(st);
  EXPECT_EQ(pacer_from_json(read("tempi.json"))->errors, 4u);
  EXPECT_FALSE(st->settings_dirty);

  // A new failure after a success is reported again.
  write("archivio-N0CALL.tmp/block", "x");
  st->archive_dirty = true;
  save_dirty_state(st);
  EXPECT_EQ(count_messages(st, save_failed), 2u);
  EXPECT_TRUE(st->archive_dirty);
}

TEST_F(StateFiles, DemoAndScreenshotRunsWriteNothing) {
  for (const bool screenshot : {false, true}) {
    fresh_folder();
    write_settings(settings_with({{"N0CALL", ""}}, 0));
    auto shared = start(screenshot);
    {
      Locked st = shared->lock();
      st->demo_mode = !screenshot;
      st->archive_dirty = st->settings_dirty = true;
      st->settings.auto_sync_hours = 1;
      save_dirty_state(st);
      EXPECT_TRUE(st->archive_dirty && st->settings_dirty);
    }
    save_dirty_state_outside_lock(*shared);
    EXPECT_EQ(listing(), std::vector<std::string>{"impostazioni.json"});
    EXPECT_EQ(settings_from_json(read("impostazioni.json"))->auto_sync_hours, 12u);
  }
}

TEST_F(StateFiles, PasswordsNeverReachAFile) {
  const std::string secret = "S3gr3to-Pässwort";
  auto shared = start();
  {
    Locked st = shared->lock();
    ASSERT_EQ(save_account(st, 0, {"N0CALL", "casa"}, secret), AccountSave::Saved);
    st->settings.remember = false;
    ASSERT_EQ(save_account(st, 0, {"N0CALL", "casa"}, secret), AccountSave::Saved);
    st->account_data.edit().cards.emplace_back().qso.call = "K1ABC";
    st->archive_dirty = true;
    save_dirty_state(st);
    st->archive_dirty = st->settings_dirty = true;
  }
  save_dirty_state_outside_lock(*shared);
  ASSERT_TRUE(exists("archivio-N0CALL_casa.json"));
  ASSERT_TRUE(exists("impostazioni.json"));
  for (const auto& e : fs::recursive_directory_iterator(root_)) {
    if (!e.is_regular_file()) continue;
    EXPECT_EQ(read_whole_file(e.path()).value().find(secret), std::string::npos) << e.path();
  }
  EXPECT_EQ(shared->lock()->password, secret);
}

TEST_F(StateFiles, SaveOutsideTheLockWritesASnapshotWhileEditsGoOn) {
  write_settings(settings_with({{"N0CALL", ""}}, 0));
  auto shared = start();
  std::atomic<bool> done{false};
  std::thread saver([&] {
    while (!done.load()) save_dirty_state_outside_lock(*shared);
  });
  for (int i = 0; i < 300; ++i) {
    Locked st = shared->lock();
    st->account_data.edit().cards.emplace_back().qso.call = "C" + std::to_string(i);
    st->archive_dirty = true;
    if (i % 7 == 0) {
      st->pacer.errors = static_cast<std::uint32_t>(i);
      st->settings_dirty = true;
    }
  }
  done = true;
  saver.join();
  save_dirty_state_outside_lock(*shared);
  const auto archive = account_data_from_json(read("archivio-N0CALL.json"));
  ASSERT_TRUE(archive);
  ASSERT_EQ(archive->cards.size(), 300u);
  EXPECT_EQ(archive->cards.back().qso.call, "C299");
  EXPECT_EQ(pacer_from_json(read("tempi.json"))->errors, 294u);
  Locked st = shared->lock();
  EXPECT_FALSE(st->archive_dirty || st->settings_dirty);
  EXPECT_TRUE(st->activity_log.empty());
}

// A frame keeps references into the data while it edits them during a save: the buffer it
// reads must outlive the frame, however the save's snapshot and the edit interleave.
TEST_F(StateFiles, AFrameReadsWhatItReferencedWhileTheSaveLetsGoOfItsSnapshot) {
  write_settings(settings_with({{"N0CALL", ""}}, 0));
  auto shared = start();
  {
    Locked st = shared->lock();
    AccountData& d = st->account_data.edit();
    for (int i = 0; i < 1000; ++i) d.cards.emplace_back().qso.call = "CALL-NUMBER-" + std::to_string(i);
    st->archive_dirty = true;
  }
  std::atomic<bool> done{false};
  std::thread worker([&] {
    while (!done.load()) save_dirty_state_outside_lock(*shared);
  });
  for (int frame = 0; frame < 30; ++frame) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));  // between frames the worker gets the lock
    Locked st = shared->lock();
    const Card& shown = st->account_data->cards[7];
    const std::string_view call = shown.qso.call;
    AccountData& d = st->account_data.edit();  // a click in the same frame
    d.cards[7].ignored = !d.cards[7].ignored;
    d.cards.back().note = std::to_string(frame);
    st->archive_dirty = true;
    // The frame goes on drawing with what it took, longer than a save needs to serialise.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(15);
    while (std::chrono::steady_clock::now() < until) {
      ASSERT_EQ(call, "CALL-NUMBER-7");
      ASSERT_EQ(shown.qso.call, "CALL-NUMBER-7");
    }
  }
  done = true;
  worker.join();
  save_dirty_state_outside_lock(*shared);
  EXPECT_EQ(account_data_from_json(read("archivio-N0CALL.json"))->cards.back().note, "29");
}

// The window closes while a periodic save is writing a file it will fail to finish: the final
// save still finds the change marks and writes the data itself.
TEST_F(StateFiles, TheFinalSaveWritesWhatAFailingPeriodicSaveCouldNot) {
#ifdef _WIN32
  GTEST_SKIP() << "the write that stops halfway needs a named pipe in the file's place";
#else
  ::signal(SIGPIPE, SIG_IGN);  // a write into a pipe without a reader fails instead
  write_settings(settings_with({{"N0CALL", ""}}, 0));
  auto shared = start();
  {
    Locked st = shared->lock();
    AccountData& d = st->account_data.edit();
    for (int i = 0; i < 2000; ++i) d.cards.emplace_back().qso.call = "K" + std::to_string(i);  // more than a pipe holds
    st->archive_dirty = true;
  }
  // The periodic save's temporary file is a pipe that nobody drains: its write stops halfway.
  const fs::path tmp = dir / "archivio-N0CALL.tmp";
  ASSERT_EQ(::mkfifo(tmp.c_str(), 0600), 0);
  std::thread periodic([&] { save_dirty_state_outside_lock(*shared); });
  const int reader = ::open(tmp.c_str(), O_RDONLY | O_CLOEXEC);  // returns once the save is writing
  {
    Locked st = shared->lock();
    ::close(reader);  // the periodic save's write fails now
    save_dirty_state(st);
    EXPECT_FALSE(st->archive_dirty);
  }
  periodic.join();
  const auto archive = account_data_from_json(read("archivio-N0CALL.json"));
  ASSERT_TRUE(archive);
  EXPECT_EQ(archive->cards.size(), 2000u);
  EXPECT_FALSE(exists("archivio-N0CALL.tmp"));
  Locked st = shared->lock();
  EXPECT_FALSE(st->archive_dirty);
  EXPECT_EQ(count_messages(st, save_failed), 0u);  // the later save succeeded: the old failure is not news
#endif
}

// Memory that runs out while the archive is serialised fails the save like a full disk: the
// marks stay, and the next save (the final one) writes the data.
TEST_F(StateFiles, MemoryRunningOutWhileSerialisingKeepsTheMarks) {
  for (const bool outside_lock : {true, false}) {
    SCOPED_TRACE(outside_lock);
    fresh_folder();
    write_settings(settings_with({{"N0CALL", ""}}, 0));
    auto shared = start();
    {
      Locked st = shared->lock();
      st->account_data.edit().cards.emplace_back().qso.call = "KEPT";
      st->archive_dirty = st->settings_dirty = true;
      st->settings.auto_sync_hours = 3;
    }
    fail_next_archive_serialisations(1);
    if (outside_lock) {
      save_dirty_state_outside_lock(*shared);
    } else {
      Locked st = shared->lock();
      save_dirty_state(st);
    }
    Locked st = shared->lock();
    EXPECT_TRUE(st->archive_dirty);
    EXPECT_FALSE(st->settings_dirty);  // the other files were written
    EXPECT_EQ(settings_from_json(read("impostazioni.json"))->auto_sync_hours, 3u);
    EXPECT_FALSE(exists("archivio-N0CALL.json"));
    EXPECT_FALSE(exists("archivio-N0CALL.tmp"));
    EXPECT_EQ(count_messages(st, save_failed), 1u);
    save_dirty_state(st);
    EXPECT_FALSE(st->archive_dirty);
    EXPECT_EQ(account_data_from_json(read("archivio-N0CALL.json"))->cards.front().qso.call, "KEPT");
  }
}

#ifdef QUIRAVEL_ADDRESS_SPACE_LIMIT
// The address space the process holds now, in bytes.
std::size_t address_space_in_use() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmSize:")) return std::stoull(line.substr(7)) * 1024;
  }
  return 0;
}

[[noreturn]] void fail_in_child(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::_Exit(1);
}

#endif

// Memory that runs out while a sound archive is read (before the parser has its buffers, and
// while the records are made) is no sign of damage: the file is neither set aside nor saved
// over, no account is open meanwhile, the user is told, and the account opens once it fits.
TEST_F(StateFiles, MemoryRunningOutWhileReadingKeepsTheArchive) {
#ifndef QUIRAVEL_ADDRESS_SPACE_LIMIT
  GTEST_SKIP() << "needs an address-space limit that the sanitizers leave usable";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: its memory is known
  AccountData data;
  for (int i = 0; i < 40000; ++i) {
    Qso q;
    q.call = "IK2A" + std::to_string(i);
    q.when = make_date_time(2020, 1, 1 + static_cast<unsigned>(i % 28), 10, 20);
    q.band = "20m";
    q.mode = "FT8";
    q.country = "Fed. Rep. of Germany";
    q.msg = "Tnx for the QSO, 73 e buon DX";
    if (i % 4 == 0) data.cards.emplace_back().qso = q;
    data.log.push_back(LogEntry{q, true});
  }
  const std::string archive = account_data_to_json(data);
  // In a child process: opens the data folder with `room` bytes of address space beyond what
  // the process holds, then again without a limit. Ends the process with 0 when all went right.
  const auto open_in_little_memory = [&](std::size_t room) {
    rlimit unlimited{};
    getrlimit(RLIMIT_AS, &unlimited);
    rlimit tight = unlimited;
    tight.rlim_cur = address_space_in_use() + room;
    if (setrlimit(RLIMIT_AS, &tight) != 0) fail_in_child("no address-space limit");
    auto shared = start();
    Locked st = shared->lock();
    if (active_account(st->settings) != nullptr || !st->account_data->cards.empty()) fail_in_child("an account is open");
    if (!st->status_line || st->status_line->kind != LogKind::Error ||
        !st->status_line->text.starts_with("Memoria insufficiente per aprire l'archivio di N0CALL")) {
      fail_in_child("no message");
    }
    st->archive_dirty = st->settings_dirty = true;
    st->settings.auto_sync_hours = 9;
    save_dirty_state(st);
    if (listing() != std::vector<std::string>{"archivio-N0CALL.json", "impostazioni.json", "tempi.json"}) {
      fail_in_child("a file was set aside");
    }
    if (read("archivio-N0CALL.json") != archive) fail_in_child("the archive was written");
    const auto saved = settings_from_json(read("impostazioni.json"));
    if (!saved || saved->active != 0 || saved->auto_sync_hours != 9) fail_in_child("the settings lost the account");

    // Once memory allows, choosing the account opens it.
    setrlimit(RLIMIT_AS, &unlimited);
    if (!switch_account(st, 0) || st->account_data->cards.size() != data.cards.size()) {
      fail_in_child("the account does not open");
    }
    std::_Exit(0);
  };
  for (const std::size_t room : {archive.size() * 2, archive.size() * 8}) {
    SCOPED_TRACE(room);
    fresh_folder();
    write_settings(settings_with({{"N0CALL", ""}}, 0));
    write("tempi.json", pacer_to_json(Pacer{}));
    write("archivio-N0CALL.json", archive);
    EXPECT_EXIT(open_in_little_memory(room), ::testing::ExitedWithCode(0), "");
  }
#endif
}

// A safe write that fails takes its partial temporary file away; one that a crash cut off is
// removed by the next copy that holds the folder's lock. Only the program's own temporary
// names in the data folder go.
TEST_F(StateFiles, TemporaryFilesDoNotStayBehind) {
  write_settings(settings_with({{"N0CALL", ""}}, 0));
  auto shared = start();
  {
    Locked st = shared->lock();
    write("archivio-N0CALL.json/inside", "x");  // the move over the archive fails
    st->archive_dirty = true;
    save_dirty_state(st);
    EXPECT_TRUE(st->archive_dirty);
  }
  EXPECT_FALSE(exists("archivio-N0CALL.tmp"));

  for (const char* name : {"impostazioni.tmp", "tempi.tmp", "cty.tmp", "archivio-N1CALL_casa.tmp", "appunti.tmp",
                           "archivio-N0CALL.bak"}) {
    write(name, "left over");
  }
  write("archivio-N2CALL.tmp/inside", "a folder is not ours to remove");
  remove_leftover_temporaries(dir);
  EXPECT_EQ(listing(), (std::vector<std::string>{"appunti.tmp", "archivio-N0CALL.bak", "archivio-N0CALL.json",
                                                 "archivio-N2CALL.tmp", "impostazioni.json"}));
}

TEST(StatePaths, DerivedNames) {
  EXPECT_EQ(temporary_path("/d/impostazioni.json"), fs::path("/d/impostazioni.tmp"));
  EXPECT_EQ(temporary_path("/d/cty.dat"), fs::path("/d/cty.tmp"));
  EXPECT_EQ(damaged_path("/d/archivio-N0CALL_casa.json", 1740830400),
            fs::path("/d/archivio-N0CALL_casa.rovinato-1740830400.json"));
}

}  // namespace
}  // namespace quiravel::testing
