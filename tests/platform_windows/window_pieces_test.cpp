// The window's Windows pieces: the single-instance lock, the display language, the fonts.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

#include "platform/files.hpp"
#include "platform/fonts.hpp"
#include "platform/instance_lock.hpp"
#include "platform/windows/ui_language.hpp"
#include "test_files/temp_dir.hpp"

namespace quiravel {
namespace {

namespace fs = std::filesystem;

TEST(InstanceLockOnWindows, SecondTakeFailsUntilTheFirstEnds) {
  const fs::path dir = test_files::make_temp_dir(u8"qv-lock-\u00E8");
  const fs::path file = dir / "aperto.lock";
  // The file exists with text in it but nobody holds it: a leftover must not count as a running
  // copy.
  ASSERT_TRUE(write_file_synced(file, "left by a copy that crashed"));
  InstanceLock first = InstanceLock::take(file);
  ASSERT_EQ(first.state(), LockState::Held);
  // This read opens the file separately while the lock is held, so holding it must not shut out
  // readers.
  EXPECT_EQ(read_whole_file(file).value(), "");  // emptied once ours

  // Another open of the file, as another copy would make, finds the lock and keeps nothing open.
  InstanceLock second = InstanceLock::take(file);
  EXPECT_EQ(second.state(), LockState::HeldByAnother);
  // The move hands over the lock without a gap: `first` reports NotOpened, yet a further take
  // still finds the file held.
  InstanceLock moved = std::move(first);
  EXPECT_EQ(first.state(), LockState::NotOpened);
  EXPECT_EQ(InstanceLock::take(file).state(), LockState::HeldByAnother);

  moved.release();
  // The temporary ends with its statement and gives the lock back, so nothing holds the file when
  // the folder is removed.
  EXPECT_EQ(InstanceLock::take(file).state(), LockState::Held);
  // A folder that is not there must not be mistaken for another running copy.
  EXPECT_EQ(InstanceLock::take(dir / "missing" / "aperto.lock").state(), LockState::NotOpened);
  fs::remove_all(dir);
}

// The low ten bits of a language identifier name the language and the rest the region: 0x0810 and
// 0x0410 both leave 0x10, Italian, while 0x0C0A and 0x080A both leave 0x0A, Spanish. Other
// languages fall back to English.
TEST(UiLanguageOnWindows, LanguageOfEveryRegionalForm) {
  const struct {
    std::uint16_t langid;
    Language expected;
  } cases[] = {
      {0x0410, Language::Italian},  // Italy
      {0x0810, Language::Italian},  // Switzerland
      {0x0C0A, Language::Spanish},  // Spain, modern sort
      {0x080A, Language::Spanish},  // Mexico
      {0x0409, Language::English},  // United States
      {0x0407, Language::English},  // German: no translation, English
      {0x0000, Language::English},  // neutral
  };
  for (const auto& c : cases) EXPECT_EQ(win::language_of_langid(c.langid), c.expected) << std::hex << c.langid;
}

TEST(FontsOnWindows, CandidatesLiveInTheWindowsFontsFolder) {
  wchar_t windir[MAX_PATH];
  const UINT n = GetWindowsDirectoryW(windir, MAX_PATH);
  ASSERT_GT(n, 0u);
  // `n` counts the characters without the terminator. The comparison holds where the system's
  // fonts folder lies directly under this directory.
  const fs::path fonts = fs::path(std::wstring(windir, n)) / L"Fonts";
  const struct {
    FontRole role;
    const char* first;
  } cases[] = {{FontRole::Regular, "segoeui.ttf"},
               {FontRole::Semibold, "seguisb.ttf"},
               {FontRole::Figures, "bahnschrift.ttf"},
               {FontRole::Fallback, "seguisym.ttf"}};
  for (const auto& c : cases) {
    const auto got = font_candidates(c.role);
    // `front()` on an empty list is undefined, so the test must stop first.
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), fonts / c.first);
  }
}

TEST(FilesOnWindows, CappedReadStopsAtTheLimit) {
  const fs::path dir = test_files::make_temp_dir("qv-capped");
  ASSERT_TRUE(write_file_synced(dir / "f", "12345"));
  EXPECT_EQ(read_whole_file_capped(dir / "f", 5).value(), "12345");
  // The limit is inclusive, and a file one byte over it gives an error, not its first four bytes.
  EXPECT_EQ(read_whole_file_capped(dir / "f", 4).error(), ReadFailure::TooLarge);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace quiravel
