// Paths past 260 characters and files that another program holds for a moment, against the
// system's own calls. Wine has no 260-character limit of its own: there these tests show that
// the long form reaches the right files; the limit itself exists only on Windows.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "core/shared_state.hpp"
#include "core/state_files.hpp"
#include "platform/clocks.hpp"
#include "platform/files.hpp"
#include "platform/instance_lock.hpp"
#include "platform/memory_password_store.hpp"
#include "platform/windows/long_path.hpp"
#include "test_files/temp_dir.hpp"

namespace quiravel {
namespace {

namespace fs = std::filesystem;

// The long form skips Windows' own tidying of a path, so slashes, `.` and `..` must be resolved
// before the prefix goes on: `C:/Dati/./vecchi/../` becomes `C:\Dati\`. A share trades its two
// leading backslashes for the UNC prefix, a path already in long form stays as it is, a relative
// one is joined to the current folder, and an empty one stays empty.
TEST(LongForm, OfEveryKindOfPath) {
  const std::wstring here = fs::current_path().native();
  const struct {
    std::wstring given;
    std::wstring expected;
  } cases[] = {
      {L"C:\\Dati\\impostazioni.json", L"\\\\?\\C:\\Dati\\impostazioni.json"},
      {L"C:/Dati/./vecchi/../impostazioni.json", L"\\\\?\\C:\\Dati\\impostazioni.json"},
      {L"\\\\server\\condivisa\\Dati\\x.json", L"\\\\?\\UNC\\server\\condivisa\\Dati\\x.json"},
      {L"\\\\?\\C:\\gi\u00E0 lunga", L"\\\\?\\C:\\gi\u00E0 lunga"},
      {L"dati\\aperto.lock", L"\\\\?\\" + here + L"\\dati\\aperto.lock"},
      {L"", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(win::long_form(fs::path(c.given)), c.expected) << fs::path(c.given).string();
}

// A folder name of 40 characters, the `i`-th of a deep path.
fs::path long_name(int i) { return fs::path(std::wstring(38, static_cast<wchar_t>(L'a' + i)) + L"\u00F2\u0416"); }

TEST(LongPaths, ADataFolderPast260CharactersSaves) {
  const fs::path top = test_files::make_temp_dir(u8"qv-lunga-\u0414\u0430\u043D\u043D\u044B\u0435");
  fs::path dir = top;
  for (int i = 0; i < 8; ++i) dir /= long_name(i);
  // Eight names of 40 characters, each with a separator, add 328 to whatever `top` has, so the
  // folder alone is past the limit before a file name is added.
  ASSERT_GT(dir.native().size(), 300u);

  ASSERT_TRUE(create_folders(dir));
  EXPECT_EQ(path_kind(dir), PathKind::Folder);
  InstanceLock lock = InstanceLock::take(dir / "aperto.lock");
  EXPECT_EQ(lock.state(), LockState::Held);
  ASSERT_TRUE(write_file_synced(dir / "impostazioni.tmp", "cut off"));  // a save cut short earlier

  auto clocks = std::make_shared<FakeClocks>(make_instant(2025, 3, 1, 12, 0, 0));
  const Services services{clocks, std::make_shared<MemoryPasswordStore>(), dir / "Documenti"};
  SharedState shared(load_core_state(dir, false, services), services);
  // The leftover from line to line above must be gone once the state is loaded, or a cut-off save
  // would linger beside the real file.
  EXPECT_EQ(path_kind(dir / "impostazioni.tmp"), PathKind::Missing);
  {
    Locked state = shared.lock();
    state->settings.accounts.push_back(Account{"N0CALL", ""});
    state->settings_dirty = true;
    state->account_data.edit().cards.emplace_back().qso.call = "DL1ABC";
    state->archive_dirty = true;
    save_dirty_state(state);
    // The message reads `status_line` only when the check fails, which is when it holds a value.
    EXPECT_FALSE(state->status_line.has_value()) << state->status_line->text;
  }
  // `value_or("")` turns an unreadable file into a failed search instead of an exception. The
  // account goes to the settings, the card to the archive named after its call.
  EXPECT_NE(read_whole_file(dir / "impostazioni.json").value_or("").find("N0CALL"), std::string::npos);
  EXPECT_NE(read_whole_file(dir / "archivio-N0CALL.json").value_or("").find("DL1ABC"), std::string::npos);
  EXPECT_TRUE(read_whole_file(dir / "tempi.json"));
  const fs::path image = dir / "Cartoline eQSL" / "N0CALL" / "DL1ABC_20231105_1228_40m_FT4.jpg";
  // Nothing in the test makes the two folders above the image, so the write has to create them.
  ASSERT_TRUE(write_file_atomically(image, "\xFF\xD8\xFF"));
  EXPECT_EQ(read_file_start(image, 2).value_or(""), "\xFF\xD8");
  // A single name also shows that no temporary file stayed beside the image.
  EXPECT_EQ(files_in_folder(image.parent_path()), std::vector<fs::path>{image.filename()});
  EXPECT_TRUE(remove_file(image));
  EXPECT_EQ(path_kind(image), PathKind::Missing);

  lock.release();
  std::error_code ec;
  // Starting from the long form keeps the prefix on the paths below it, which plain paths this
  // deep would need too. A failed clean-up lands in `ec` and does not fail the test.
  fs::remove_all(fs::path(win::long_form(top)), ec);
}

TEST(FilesHeldByAnotherProgram, ASaveWaitsForThemAMoment) {
  const fs::path dir = test_files::make_temp_dir("qv-tenuto");
  const fs::path target = dir / "archivio-N0CALL.json";
  ASSERT_TRUE(write_file_synced(target, "old"));
  // Another program reads the file without letting anyone replace or delete it, for a moment.
  const HANDLE other = CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  std::thread lets_go([other] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    CloseHandle(other);
  });
  const auto saved = write_file_atomically(target, "new");
  // Joined before any check: leaving the function with the thread still joinable would end the
  // whole process.
  lets_go.join();
  EXPECT_TRUE(saved) << saved.error().message();
  EXPECT_EQ(read_whole_file(target).value_or(""), "new");
  EXPECT_EQ(files_in_folder(dir), std::vector<fs::path>{target.filename()});
  fs::remove_all(dir);
}

}  // namespace
}  // namespace quiravel
