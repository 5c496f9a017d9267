// Folders, files, clocks and keep-awake against the system's own calls.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

#include "platform/clocks.hpp"
#include "platform/files.hpp"
#include "platform/folders.hpp"
#include "platform/keep_awake.hpp"
#include "test_files/temp_dir.hpp"

namespace quiravel {
namespace {

namespace fs = std::filesystem;

TEST(KnownFolders, ExistAndTakeNamesBeyondTheCodePage) {
  const auto data = user_data_home();
  const auto documents = user_documents_folder();
  // Both are dereferenced below, so a missing one has to end the test here.
  ASSERT_TRUE(data && documents);
  for (const fs::path& folder : {*data, *documents}) {
    SCOPED_TRACE(folder.string());
    EXPECT_TRUE(folder.is_absolute());
    EXPECT_TRUE(fs::is_directory(folder));
  }
  // "Città" in Greek, Japanese and an emoji: no code page holds them all.
  const fs::path inside = *documents / fs::path(u8"Quiravel \u03A0\u03CC\u03BB\u03B7 \u65E5\u672C \U0001F4FB");
  fs::create_directories(inside);
  ASSERT_TRUE(write_file_synced(inside / u8"\u00E8.json", "{}"));
  EXPECT_EQ(read_whole_file(inside / u8"\u00E8.json").value(), "{}");
  fs::remove_all(inside);
  const auto exe = program_file();
  ASSERT_TRUE(exe);
  EXPECT_EQ(exe->filename(), "test_platform_windows.exe");
}

TEST(Files, ReplaceAnExistingFileAndTellMissingFromUnreadable) {
  const fs::path dir = test_files::make_temp_dir(u8"qv-files-\u00E0");
  EXPECT_EQ(read_whole_file(dir / "none").error(), ReadFailure::Missing);
  // Windows reports a missing parent folder with another error code than a missing file; both must
  // come back as Missing.
  EXPECT_EQ(read_whole_file(dir / "none" / "below").error(), ReadFailure::Missing);
  EXPECT_EQ(read_whole_file(dir).error(), ReadFailure::Unreadable);  // a folder
  ASSERT_TRUE(write_file_synced(dir / "a", std::string(200000, 'x')));
  ASSERT_TRUE(write_file_synced(dir / "a", "short"));  // truncates
  ASSERT_TRUE(write_file_synced(dir / "b", "new"));
  const auto padded = read_whole_file(dir / "b", 64);
  ASSERT_TRUE(padded);
  // The 64 asks for spare room behind the text: 3 bytes of "new" plus 64 make at least 67.
  EXPECT_GE(padded->capacity(), 3u + 64u);
  EXPECT_FALSE(write_file_synced(dir, "x"));  // a folder is in the way
  ASSERT_TRUE(replace_file(dir / "b", dir / "a"));  // the target exists
  EXPECT_EQ(read_whole_file(dir / "a").value(), "new");
  EXPECT_EQ(read_whole_file(dir / "b").error(), ReadFailure::Missing);
  // The first replace moved `b` away, so a second one has no source and must report failure.
  EXPECT_FALSE(replace_file(dir / "b", dir / "a"));
  fs::remove_all(dir);
}

// The test runs with TZ=Asia/Tokyo (UTC+9, no daylight saving time).
TEST(Clocks, LocalHourFollowsTheZone) {
  SystemClocks clocks;
  // With nine hours added, 12:00 gives 21, 20:30 passes midnight and gives 5 on the next day, and
  // the epoch itself gives 9.
  const struct {
    Instant utc;
    unsigned hour;
  } cases[] = {
      {make_instant(2025, 3, 1, 12, 0, 0), 21},
      {make_instant(2025, 7, 1, 20, 30, 0), 5},
      {make_instant(1970, 1, 1, 0, 0, 0), 9},
  };
  for (const auto& c : cases) EXPECT_EQ(clocks.local_hour(c.utc), c.hour);
}

// Windows keeps this state for each thread, so the test can read back the request only because
// `set_awake` makes it on the calling thread.
TEST(KeepAwake, AsksForSystemNotDisplay) {
  const auto keep = make_system_keep_awake();
  keep->set_awake(true);
  // Each call returns the state in force before it.
  EXECUTION_STATE before = SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
  // The display flag is in the mask but not in the expected value, so a request that also kept the
  // screen on would fail.
  EXPECT_EQ(before & (ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED),
            static_cast<EXECUTION_STATE>(ES_CONTINUOUS | ES_SYSTEM_REQUIRED));
  // The reading above set the same flags again, so this call has real flags to clear.
  keep->set_awake(false);
  // Reads the state and leaves the thread with no request. ES_CONTINUOUS stays out of the mask
  // below because it may be set even when nothing is asked for.
  before = SetThreadExecutionState(ES_CONTINUOUS);
  EXPECT_EQ(before & (ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED), 0u);
}

}  // namespace
}  // namespace quiravel
