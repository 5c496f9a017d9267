// The real Windows program (under Wine in CI): screenshot runs of the sample data, and a second
// copy on a data folder whose lock another process holds. QUIRAVEL_PROGRAM_UNDER_TEST, when
// set, names another build of the program to run (the release .exe).
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "logo/logo.hpp"
#include "platform/files.hpp"
#include "platform/instance_lock.hpp"
#include "screenshot_check.hpp"
#include "test_files/temp_dir.hpp"

namespace quiravel {
namespace {

namespace fs = std::filesystem;

fs::path program() {
  const char* other = std::getenv("QUIRAVEL_PROGRAM_UNDER_TEST");
  const std::string path = other != nullptr && *other != '\0' ? other : QUIRAVEL_PROGRAM;
  return fs::path(std::u8string(path.begin(), path.end()));
}

// One argument in the command-line form the C runtime splits again.
std::wstring quoted(const std::wstring& arg) {
  std::wstring out = L"\"";
  std::size_t slashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++slashes;
      continue;
    }
    out.append(c == L'"' ? 2 * slashes + 1 : slashes, L'\\');
    slashes = 0;
    out.push_back(c);
  }
  out.append(2 * slashes, L'\\');
  return out + L"\"";
}

struct Outcome {
  int code = -1;
  std::string output;  // standard output and error together
};

// A started copy of the program; its output goes to `log`.
class Running {
 public:
  Running(const std::vector<fs::path>& args, fs::path log) : log_(std::move(log)) {
    std::wstring line = quoted(program().wstring());
    for (const auto& a : args) line += L" " + quoted(a.wstring());
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    out_ = CreateFileW(log_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out_ == INVALID_HANDLE_VALUE) return;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = nullptr;
    si.hStdOutput = out_;
    si.hStdError = out_;
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi_)) pi_ = {};
  }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;
  ~Running() {
    if (pi_.hProcess != nullptr) {
      TerminateProcess(pi_.hProcess, 99);
      CloseHandle(pi_.hThread);
      CloseHandle(pi_.hProcess);
    }
    if (out_ != INVALID_HANDLE_VALUE) CloseHandle(out_);
  }

  DWORD id() const noexcept { return pi_.dwProcessId; }
  bool ended() const noexcept { return pi_.hProcess == nullptr || WaitForSingleObject(pi_.hProcess, 0) == WAIT_OBJECT_0; }

  // Waits up to `limit` for the program to end; the code -1 when it did not.
  Outcome finish(std::chrono::milliseconds limit = std::chrono::minutes(2)) {
    Outcome r;
    DWORD code = 0;
    const auto wait = static_cast<DWORD>(limit.count());
    if (pi_.hProcess != nullptr && WaitForSingleObject(pi_.hProcess, wait) == WAIT_OBJECT_0 &&
        GetExitCodeProcess(pi_.hProcess, &code)) {
      r.code = static_cast<int>(code);
    }
    r.output = read_whole_file(log_).value_or("");
    return r;
  }

 private:
  fs::path log_;
  HANDLE out_ = INVALID_HANDLE_VALUE;
  PROCESS_INFORMATION pi_{};
};

// Runs the program with `args` and waits for it; its output goes to `log`.
Outcome run(const std::vector<fs::path>& args, const fs::path& log) { return Running(args, log).finish(); }

// The visible top-level window of `program`, waiting up to `limit` for it to appear (and no
// longer once the program has ended).
HWND window_of(const Running& program, std::chrono::seconds limit) {
  struct Search {
    DWORD id;
    HWND found = nullptr;
  } search{program.id()};
  const auto until = std::chrono::steady_clock::now() + limit;
  while (search.found == nullptr && !program.ended() && std::chrono::steady_clock::now() < until) {
    EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
          auto& s = *reinterpret_cast<Search*>(p);
          DWORD owner = 0;
          GetWindowThreadProcessId(w, &owner);
          if (owner != s.id || !IsWindowVisible(w)) return TRUE;
          s.found = w;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    if (search.found == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return search.found;
}

// The bytes of resource `name` of `type` in `module`; empty when there is none.
std::string resource(HMODULE module, const wchar_t* name, const wchar_t* type) {
  const HRSRC found = FindResourceW(module, name, type);
  const HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
  const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (bytes == nullptr) return {};
  return std::string(static_cast<const char*>(bytes), SizeofResource(module, found));
}

// An icon file made back from the program's icon group and its images: the group's entries
// name each image by its resource number where the file gives its offset.
std::string icon_file_of(HMODULE module, const wchar_t* group_name) {
  const std::string group = resource(module, group_name, MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
  if (group.size() < 6) return {};
  const auto u16 = [](std::string_view b, std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
  };
  const std::size_t count = u16(group, 4);
  if (group.size() < 6 + 14 * count) return {};
  std::string header = group.substr(0, 6);
  std::string images;
  std::size_t offset = 6 + 16 * count;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view entry = std::string_view(group).substr(6 + 14 * i, 14);
    const std::string image = resource(module, MAKEINTRESOURCEW(u16(entry, 12)), MAKEINTRESOURCEW(3));  // RT_ICON
    header.append(entry.substr(0, 12));
    for (int b = 0; b < 4; ++b) header.push_back(static_cast<char>((offset >> (8 * b)) & 0xFF));
    offset += image.size();
    images += image;
  }
  return header + images;
}

// A text of the program's version resource ("ProductName", ...); empty when it has none.
std::wstring version_text(const fs::path& file, const wchar_t* name) {
  const DWORD size = GetFileVersionInfoSizeW(file.c_str(), nullptr);
  if (size == 0) return {};
  std::vector<char> info(size);
  if (!GetFileVersionInfoW(file.c_str(), 0, size, info.data())) return {};
  void* value = nullptr;
  UINT length = 0;
  const std::wstring key = std::wstring(L"\\StringFileInfo\\041004B0\\") + name;
  if (!VerQueryValueW(info.data(), key.c_str(), &value, &length) || length == 0) return {};
  return std::wstring(static_cast<const wchar_t*>(value), length - 1);
}

class ProgramOnWindows : public ::testing::Test {
 protected:
  // The message box writes its line and shows no dialog that would wait for a person.
  void SetUp() override { ASSERT_TRUE(SetEnvironmentVariableW(L"QUIRAVEL_HEADLESS", L"1")); }
  testing::TempDir folder;
  const fs::path& dir = folder.path();
};

TEST_F(ProgramOnWindows, ScreenshotsOfTheSampleDataHaveTheAskedSize) {
  const ShotCase cases[] = {{"invio", "it", nullptr, 1280, 800, true}, {"inbox", "es", "1400x900", 1400, 900},
               {"galleria", "en", "500x300", 1000, 600}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    // Names outside the ANSI code page reach the program whole.
    const fs::path folder = u8"foto \u00E8 \u20ACuro \u0152 \u0421\u043D\u0438\u043C\u043E\u043A";
    const fs::path png = dir / folder / (std::string(c.word) + ".png");
    std::vector<fs::path> args{"--esempio", "--lingua", c.language, "--pagina", c.word, "--screenshot", png};
    if (c.size != nullptr) args.insert(args.end(), {"--misura", c.size});
    const Outcome r = run(args, dir / ("uscita-" + std::string(c.word) + ".txt"));
    ASSERT_EQ(r.code, 0) << r.output;
    expect_screenshot_of(png, c);
  }
}

TEST_F(ProgramOnWindows, SecondCopyOnALockedFolderSaysSoAndOpensNoWindow) {
  const fs::path data = dir / "dati";
  fs::create_directories(data);
  // This process plays the first copy: the program is another process, so LockFileEx must
  // keep it out across processes.
  const InstanceLock first = InstanceLock::take(data / "aperto.lock");
  ASSERT_TRUE(first.held());
  const auto started = std::chrono::steady_clock::now();
  const Outcome second = run({"--dati", data, "--esempio"}, dir / "seconda.txt");
  EXPECT_EQ(second.code, 0);
  EXPECT_NE(second.output.find("Il programma è già aperto. Cerca la sua finestra nella barra delle applicazioni."),
            std::string::npos)
      << second.output;
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
}

TEST_F(ProgramOnWindows, DataFolderOutsideTheCodePageIsTheOneUsed) {
  // Cyrillic and the euro sign: the ANSI command line would turn the first into "?".
  const fs::path data = dir / u8"\u0414\u0430\u043D\u043D\u044B\u0435 \u20AC";
  fs::create_directories(data);
  const InstanceLock first = InstanceLock::take(data / "aperto.lock");
  ASSERT_TRUE(first.held());
  const Outcome second = run({"--dati", data, "--esempio"}, dir / "seconda.txt");
  EXPECT_EQ(second.code, 0);
  EXPECT_NE(second.output.find("Il programma è già aperto."), std::string::npos) << second.output;
}

// The .exe as Explorer sees it: a windowed program (no console opens beside it) whose icon is
// the one the logo code draws, with its version. The shipped build carries no debug sections.
TEST_F(ProgramOnWindows, ExeIsAWindowedProgramWithTheIconAndItsVersion) {
  const std::string exe = read_whole_file(program()).value_or("");
  ASSERT_GT(exe.size(), 0x40u);
  const auto u32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (int b = 3; b >= 0; --b) v = v << 8 | static_cast<unsigned char>(exe.at(at + static_cast<std::size_t>(b)));
    return v;
  };
  const std::size_t pe = u32(0x3C);
  ASSERT_EQ(exe.substr(pe, 4), std::string("PE\0\0", 4));
  const std::size_t optional_header = pe + 24;
  const std::size_t sections = optional_header + (u32(pe + 20) & 0xFFFF);
  EXPECT_EQ(u32(optional_header + 68) & 0xFFFF, IMAGE_SUBSYSTEM_WINDOWS_GUI);
  if (const char* shipped = std::getenv("QUIRAVEL_PROGRAM_UNDER_TEST"); shipped != nullptr && *shipped != '\0') {
    // Long section names (".debug_info") stand in the symbol table as "/<offset>".
    for (std::size_t i = 0; i < (u32(pe + 4) >> 16); ++i) {
      const std::string name = exe.substr(sections + 40 * i, 8).c_str();
      EXPECT_FALSE(name.starts_with(".debug") || name.starts_with("/")) << name;
    }
  }

  const HMODULE module = LoadLibraryExW(program().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(icon_file_of(module, L"GLFW_ICON"), build_icon_file());
  EXPECT_NE(resource(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)).find("longPathAware"), std::string::npos);
  FreeLibrary(module);
  EXPECT_EQ(version_text(program(), L"ProductName"), L"Quiravel");
  EXPECT_EQ(version_text(program(), L"FileVersion"), L"0.1");
}

// Log-off or shut-down: the window is asked and told, and the program saves and ends at once
// instead of being ended unsaved by the system.
TEST_F(ProgramOnWindows, EndsWhenTheSessionEnds) {
  Running program({"--dati", dir / "dati"}, dir / "sessione.txt");
  const HWND window = window_of(program, std::chrono::seconds(60));
  if (window == nullptr) {
    const Outcome gone = program.finish(std::chrono::milliseconds(0));
    FAIL() << "no window; exit code " << gone.code << " (-1: still running); output: " << gone.output;
  }
  DWORD_PTR answer = 0;
  ASSERT_NE(SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 10'000, &answer),
            0);
  EXPECT_EQ(answer, TRUE);
  (void)SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 10'000, &answer);
  const Outcome ended = program.finish(std::chrono::seconds(10));
  EXPECT_EQ(ended.code, 0) << ended.output;
}

}  // namespace
}  // namespace quiravel
