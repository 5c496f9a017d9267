// The real program under a display (Xvfb in CI): screenshot runs of every page word, the
// keyboard alone (xdotool) read back from the screen, the single-instance lock, the icon file
// and the unwritable targets. Skipped without a display.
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
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "logo/logo.hpp"
#include "platform/files.hpp"
#include "screenshot_check.hpp"
#include "test_files/temp_dir.hpp"
#include "x_screen.hpp"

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

// Starts `argv` (its first entry looked up on the PATH unless it is a path) with the
// environment `envp`; its standard output and error go to `log`. -1 when it cannot start.
pid_t spawn_logged(std::vector<std::string> argv_text, const fs::path& log, char* const* envp) {
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Starts the program with `args` in a private environment under `private_root`; its standard
// output and error go to `log`.
pid_t start(const std::vector<std::string>& args, const fs::path& log, const fs::path& private_root) {
  std::vector<std::string> env_text = private_environment(private_root);
  std::vector<char*> envp;
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv{QUIRAVEL_PROGRAM};
  argv.insert(argv.end(), args.begin(), args.end());
  return spawn_logged(std::move(argv), log, envp.data());
}

int wait_for(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Waits for `pid`: its exit code (-1 when it did not start) and what it wrote to `log`.
Outcome outcome_of(pid_t pid, const fs::path& log) {
  Outcome r;
  if (pid < 0) return r;
  r.code = wait_for(pid);
  r.output = read_whole_file(log).value_or("");
  return r;
}

// Runs a tool with `argv` in this process's environment and waits for it.
Outcome run_tool(const std::vector<std::string>& argv, const fs::path& log) {
  return outcome_of(spawn_logged(argv, log, environ), log);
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
    return outcome_of(start(args, log, dir / "ambiente"), log);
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

// The status notice stands at the bottom centre: a box of its dark fill, not a few dark text
// pixels of the table behind it.
bool notice_shown(const Picture& p) {
  constexpr std::array<unsigned char, 3> notice_fill{0x16, 0x27, 0x3C};
  int filled = 0;
  for (int y = p.height - 60; y < p.height - 22; ++y) {
    for (int x = p.width / 2 - 150; x < p.width / 2 + 150; ++x) filled += p.at(x, y) == notice_fill;
  }
  return filled > 2000;
}

// The keyboard alone drives the real window: on "Da confermare" with the sample data, the
// arrows and Space press nothing (no dialog dims the window, no notice says that anything was
// sent), while Space after Tab presses the button Tab reached.
TEST_F(Program, KeysPressOnlyTheButtonReachedWithTab) {
  const OwnDisplay own;
  ASSERT_FALSE(own.name().empty()) << "Xvfb did not start";
  const std::string shared_display = std::getenv("DISPLAY");
  setenv("DISPLAY", own.name().c_str(), 1);  // for the program and xdotool
  struct Restore {
    std::string display;
    ~Restore() { setenv("DISPLAY", display.c_str(), 1); }
  } restore{shared_display};
  const pid_t pid = start({"--dati", (dir / "dati").string(), "--esempio", "--lingua", "it", "--misura", "1280x800"},
                          dir / "programma.txt", dir / "ambiente");
  ASSERT_GT(pid, 0);
  struct Stop {
    pid_t pid;
    ~Stop() {
      ::kill(pid, SIGTERM);
      wait_for(pid);
    }
  } stop{pid};
  const XScreen screen(own.name());
  ASSERT_TRUE(screen.open());

  const fs::path log = dir / "xdotool.txt";
  unsigned long window = 0;
  for (int i = 0; i < 200 && window == 0; ++i) {
    const Outcome found = run_tool({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)}, log);
    ASSERT_NE(found.code, -1) << "xdotool is missing: scripts/setup installs it";
    window = std::strtoul(found.output.c_str(), nullptr, 10);
    if (window == 0) std::this_thread::sleep_for(100ms);
  }
  ASSERT_NE(window, 0u);
  const std::string id = std::to_string(window);
  ASSERT_EQ(run_tool({"xdotool", "windowfocus", "--sync", id}, log).code, 0) << read_whole_file(log).value_or("");

  // The page drawn, and the sample data's notice come and gone: on a busy machine the first
  // frames may be drawn before the notice is set, so its absence alone proves nothing.
  const auto page_drawn = [&](const Picture& p) {
    return p.width == 1280 && colours_near(p.at(226 + 8, 8), page_background);
  };
  bool noticed = false;
  for (int i = 0; i < 150 && !noticed; ++i) {
    std::this_thread::sleep_for(100ms);
    const Picture p = screen.grab(window);
    noticed = page_drawn(p) && notice_shown(p);
  }
  ASSERT_TRUE(noticed) << "the sample data's notice never showed";
  bool ready = false;
  for (int i = 0; i < 150 && !ready; ++i) {
    std::this_thread::sleep_for(200ms);
    const Picture p = screen.grab(window);
    ready = page_drawn(p) && !notice_shown(p);
  }
  ASSERT_TRUE(ready);

  ASSERT_EQ(run_tool({"xdotool", "key", "--delay", "150", "Down", "Down", "Down", "space", "space"}, log).code, 0);
  std::this_thread::sleep_for(2500ms);  // a send in the sample data answers after 0.9 s
  Picture p = screen.grab(window);
  EXPECT_TRUE(colours_near(p.at(226 + 8, 8), page_background)) << "a dialog dims the window";
  EXPECT_FALSE(notice_shown(p)) << "something was sent or asked for";

  // "Controlla nuove eQSL" comes first: the sample data answer with a notice.
  ASSERT_EQ(run_tool({"xdotool", "key", "--delay", "150", "Tab", "space"}, log).code, 0);
  bool answered = false;
  for (int i = 0; i < 50 && !answered; ++i) {
    std::this_thread::sleep_for(100ms);
    answered = notice_shown(screen.grab(window));
  }
  EXPECT_TRUE(answered);
}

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

// Temporary files left in the data folder are removed only by the copy that holds its lock: a
// screenshot run, which takes no lock, may run beside a copy whose save is under way.
TEST_F(Program, OnlyTheCopyHoldingTheLockRemovesLeftoverTemporaries) {
  const fs::path data = dir / "dati";
  fs::create_directories(data);
  std::ofstream(data / "archivio-N0CALL.tmp") << "a save under way";
  {
    const int running_copy = ::open((data / "aperto.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(running_copy, 0);
    ASSERT_EQ(::flock(running_copy, LOCK_EX | LOCK_NB), 0);
    const Outcome shot = run({"--dati", data.string(), "--screenshot", (dir / "foto.png").string()});
    ::close(running_copy);
    EXPECT_EQ(shot.code, 0) << shot.output;
  }
  EXPECT_TRUE(fs::exists(data / "archivio-N0CALL.tmp"));

  // A copy that takes the lock clears it away, even when its window then cannot open.
  const Outcome r = without_display([&] { return run({"--dati", data.string()}); });
  EXPECT_EQ(r.code, 1) << r.output;
  EXPECT_FALSE(fs::exists(data / "archivio-N0CALL.tmp"));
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
