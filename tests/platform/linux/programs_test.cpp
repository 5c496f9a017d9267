// The opener and the message box with stand-in programs first on PATH.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <thread>

#include "platform/files.hpp"
#include "platform/message_box.hpp"
#include "platform/opener.hpp"
#include "test_files/temp_dir.hpp"

namespace quiravel {
namespace {

// Runs the test body with a folder of stand-in programs first on PATH.
class FakeProgramsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* path = std::getenv("PATH");
    old_path_ = path != nullptr ? path : "";
    ::setenv("PATH", (dir.path().native() + ":" + old_path_).c_str(), 1);
  }
  void TearDown() override { ::setenv("PATH", old_path_.c_str(), 1); }

  // A stand-in that writes its arguments, one a line, to <name>.args.
  void recorder(const char* name) {
    dir.script(name, "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + (dir / name).native() + ".args.tmp'\nmv '" +
                         (dir / name).native() + ".args.tmp' '" + (dir / name).native() + ".args'");
  }
  // What the stand-in was given, waiting a little for a program started in the background.
  std::string args_of(const char* name) const {
    for (int i = 0; i < 500; ++i) {
      if (auto a = read_whole_file(dir / (std::string(name) + ".args"))) return *a;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "(not run)";
  }

  testing::TempDir dir;

 private:
  std::string old_path_;
};

TEST_F(FakeProgramsTest, SystemOpenerHandsThePathToXdgOpen) {
  recorder("xdg-open");
  SystemOpener opener;
  EXPECT_FALSE(opener.open_path("relativo"));
  EXPECT_TRUE(opener.open_path("/home/u/Cartoline eQSL"));
  EXPECT_EQ(args_of("xdg-open"), "/home/u/Cartoline eQSL\n");
}

TEST_F(FakeProgramsTest, MessageBoxNeverWaitsForNobody) {
  recorder("zenity");
  ::setenv("DISPLAY", ":99", 1);
  ::setenv("QUIRAVEL_HEADLESS", "1", 1);
  ::testing::internal::CaptureStderr();
  show_message_box("Il programma è già aperto.");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Quiravel: Il programma è già aperto.\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "zenity.args"));

  ::unsetenv("QUIRAVEL_HEADLESS");
  ::testing::internal::CaptureStderr();
  show_message_box("Non riesco ad aprire la finestra: x");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Quiravel: Non riesco ad aprire la finestra: x\n");
  EXPECT_EQ(args_of("zenity"), "--error\n--no-markup\n--title=Quiravel\n--text=Non riesco ad aprire la finestra: x\n");
}

}  // namespace
}  // namespace quiravel
