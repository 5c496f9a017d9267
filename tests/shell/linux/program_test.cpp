// The real program under a display (Xvfb in CI): screenshot runs of every page word, the
// single-instance lock, the icon file and the unwritable targets. Skipped without a display.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "logo/logo.hpp"
#include "platform/files.hpp"
#include "screenshot_check.hpp"
#include "test_files/temp_dir.hpp"

extern char** environ;

namespace quiravel {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

struct Outcome {
  int code = -1;
  std::string output;  // standard output and error together
};

// This process's environment for the program, but with a home, data, configuration, cache and
// runtime folder of its own under `private_root` and buses that do not answer: a run never
// reads or writes the user's files (its data folder, a Mesa cache), asks the user's keyring or
// portal, or takes a sleep inhibitor from the real logind.
std::vector<std::string> private_environment(const fs::path& private_root) {
  const fs::path home = private_root / "casa";
  const fs::path run = private_root / "run";
  fs::create_directories(home);
  fs::create_directories(run);
  fs::permissions(run, fs::perms::owner_all, fs::perm_options::replace);
  const std::string no_bus = "unix:path=" + (private_root / "nessun-bus").native();
  std::vector<std::string> env{"HOME=" + home.native(),
                               "XDG_DATA_HOME=" + (home / ".local" / "share").native(),
                               "XDG_CONFIG_HOME=" + (home / ".config").native(),
                               "XDG_CACHE_HOME=" + (home / ".cache").native(),
                               "XDG_RUNTIME_DIR=" + run.native(),
                               "DBUS_SESSION_BUS_ADDRESS=" + no_bus,
                               "DBUS_SYSTEM_BUS_ADDRESS=" + no_bus};
  const auto replaced = [](std::string_view entry) {
    for (const std::string_view name : {"HOME=", "XDG_DATA_HOME=", "XDG_CONFIG_HOME=", "XDG_CACHE_HOME=",
                                        "XDG_RUNTIME_DIR=", "DBUS_SESSION_BUS_ADDRESS=", "DBUS_SYSTEM_BUS_ADDRESS="}) {
      if (entry.starts_with(name)) return true;
    }
    return false;
  };
  for (char** e = environ; *e != nullptr; ++e) {
    if (!replaced(*e)) env.emplace_back(*e);
  }
  return env;
}

// Starts the program with `args` in a private environment under `private_root`; its standard
// output and error go to `log`.
pid_t start(const std::vector<std::string>& args, const fs::path& log, const fs::path& private_root) {
  std::vector<std::string> env_text = private_environment(private_root);
  std::vector<char*> envp;
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_text{QUIRAVEL_PROGRAM};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int wait_for(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    // The message box writes its line and shows no dialog that would wait for a person.
    setenv("QUIRAVEL_HEADLESS", "1", 1);
  }
  Outcome run(const std::vector<std::string>& args) {
    const fs::path log = dir / ("uscita-" + std::to_string(++runs) + ".txt");
    Outcome r;
    const pid_t pid = start(args, log, dir / "ambiente");
    if (pid < 0) return r;
    r.code = wait_for(pid);
    r.output = read_whole_file(log).value_or("");
    return r;
  }
  testing::TempDir folder;
  const fs::path& dir = folder.path();
  int runs = 0;
};

class Screenshot : public Program, public ::testing::WithParamInterface<ShotCase> {};

TEST_P(Screenshot, EveryPageWordGivesAPictureOfTheAskedSize) {
  const ShotCase c = GetParam();
  const fs::path png = dir / "foto" / (std::string(c.word) + ".png");
  std::vector<std::string> args{"--esempio", "--lingua", c.language, "--pagina", c.word, "--screenshot", png};
  if (c.size != nullptr) args.insert(args.end(), {"--misura", c.size});
  const Outcome r = run(args);
  ASSERT_EQ(r.code, 0) << r.output;
  expect_screenshot_of(png, c);
  EXPECT_FALSE(fs::exists(dir / "dati"));  // a screenshot run creates no data folder of its own
}

INSTANTIATE_TEST_SUITE_P(Words, Screenshot,
                         ::testing::Values(ShotCase{"invio", "it", nullptr, 1280, 800, true},
                                           ShotCase{"swl", "en", "1100x700", 1100, 700},
                                           ShotCase{"inbox", "es", "1400x900", 1400, 900},
                                           ShotCase{"galleria", "it", "500x300", 1000, 600},
                                           ShotCase{"presentazione", "en", nullptr, 1280, 800},
                                           ShotCase{"coda", "es", nullptr, 1280, 800},
                                           ShotCase{"log", "it", "1200.6x700.4", 1201, 700},
                                           ShotCase{"impostazioni", "en", nullptr, 1280, 800},
                                           ShotCase{"conferma", "en", "1000x600", 1000, 600},
                                           ShotCase{"log", "es", "1000x600", 1000, 600}),
                         [](const auto& p) { return std::string(p.param.word) + "_" + p.param.language; });

// A test build forced to a content scale: the window opens at its size in points times the
// scale in pixels and lays out in points, so the navigation panel's 226 points take 226 x the
// scale pixels.
TEST_F(Program, ForcedContentScaleDrawsEachPointAtItsPixels) {
  const struct {
    const char* scale;
    double factor;
    int width;
    int height;
  } cases[] = {{"1.5", 1.5, 1920, 1200}, {"2", 2.0, 2000, 1200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    const fs::path png = dir / (std::string("scala-") + c.scale + ".png");
    setenv("QUIRAVEL_TEST_SCALE", c.scale, 1);
    const Outcome r = run({"--esempio", "--screenshot", png.string(), "--misura",
                           c.factor == 2.0 ? "1000x600" : "1280x800"});
    unsetenv("QUIRAVEL_TEST_SCALE");
    ASSERT_EQ(r.code, 0) << r.output;
    const Picture p = load_png(png);
    ASSERT_EQ(p.width, c.width);
    ASSERT_EQ(p.height, c.height);
    const int panel = static_cast<int>(226 * c.factor);
    EXPECT_TRUE(colours_near(p.at(panel - 6, p.height - 5), navy));
    EXPECT_TRUE(colours_near(p.at(panel + 8, p.height - 8), page_background));
  }
}

TEST_F(Program, ScreenshotThatCannotBeWrittenExitsOne) {
  fs::create_directories(dir / "cartella");
  const Outcome r = run({"--esempio", "--screenshot", (dir / "cartella").string()});
  EXPECT_EQ(r.code, 1) << r.output;
}

// Runs `f` with DISPLAY unset, so no window can open.
template <class F>
auto without_display(F f) {
  const std::string saved = std::getenv("DISPLAY");
  unsetenv("DISPLAY");
  auto result = f();
  setenv("DISPLAY", saved.c_str(), 1);
  return result;
}

TEST_F(Program, WindowThatCannotOpenSaysSoAndExitsOne) {
  const Outcome r = without_display([&] { return run({"--dati", (dir / "dati").string(), "--esempio"}); });
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.output.find("Non riesco ad aprire la finestra: "), std::string::npos) << r.output;
}

TEST_F(Program, SecondCopyOnTheSameFolderSaysSoAndOpensNoWindow) {
  const fs::path data = dir / "dati";
  const pid_t first = start({"--dati", data.string(), "--esempio"}, dir / "prima.txt", dir / "ambiente");
  ASSERT_GT(first, 0);
  // Wait until the first copy holds the lock.
  bool held = false;
  for (int i = 0; i < 200 && !held; ++i) {
    std::this_thread::sleep_for(50ms);
    const int fd = ::open((data / "aperto.lock").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
      ::close(fd);
    }
  }
  ASSERT_TRUE(held);

  // Without a display a window could not open: exit code 0 shows none was tried.
  const Outcome second = without_display([&] { return run({"--dati", data.string(), "--esempio"}); });
  EXPECT_EQ(second.code, 0);
  EXPECT_NE(second.output.find("Il programma è già aperto. Cerca la sua finestra nella barra delle applicazioni."),
            std::string::npos)
      << second.output;

  // A termination request closes the first copy's window the normal way.
  ::kill(first, SIGTERM);
  EXPECT_EQ(wait_for(first), 0);
}

TEST_F(Program, IconFileIsWrittenAndTheRestIsNotRead) {
  const fs::path ico = dir / "icona.ico";
  const Outcome r = run({"--salva-icona", ico.string(), "--esempio", "--screenshot", (dir / "x.png").string()});
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(read_whole_file(ico).value_or(""), build_icon_file());
  EXPECT_FALSE(fs::exists(dir / "x.png"));

  EXPECT_EQ(run({"--salva-icona", (dir / "manca" / "icona.ico").string()}).code, 1);
}

}  // namespace
}  // namespace quiravel
