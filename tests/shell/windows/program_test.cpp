// The real Windows program (under Wine in CI): screenshot runs of the sample data, and a second
// copy on a data folder whose lock another process holds. QUIRAVEL_PROGRAM_UNDER_TEST, when
// set, names another build of the program to run (the release .exe).
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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

// Runs the program with `args` and waits for it; its output goes to `log`.
Outcome run(const std::vector<fs::path>& args, const fs::path& log) {
  std::wstring line = quoted(program().wstring());
  for (const auto& a : args) line += L" " + quoted(a.wstring());
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const HANDLE out = CreateFileW(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return {};
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = nullptr;
  si.hStdOutput = out;
  si.hStdError = out;
  PROCESS_INFORMATION pi{};
  Outcome r;
  if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
    DWORD code = 0;
    if (WaitForSingleObject(pi.hProcess, 120'000) == WAIT_OBJECT_0 && GetExitCodeProcess(pi.hProcess, &code)) {
      r.code = static_cast<int>(code);
    } else {
      TerminateProcess(pi.hProcess, 99);
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  CloseHandle(out);
  r.output = read_whole_file(log).value_or("");
  return r;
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
    const fs::path png = dir / u8"foto \u00E8" / (std::string(c.word) + ".png");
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

}  // namespace
}  // namespace quiravel
