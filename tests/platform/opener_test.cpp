#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <thread>

#include "platform/files.hpp"
#include "platform/message_box.hpp"
#include "platform/opener.hpp"
#include "platform/recording_opener.hpp"
#include "test_files/temp_dir.hpp"

namespace quiravel {
namespace {

TEST(Opener, OnlyHttpsAddressesAndAbsolutePaths) {
  const struct {
    std::string_view url;
    bool ok;
  } urls[] = {
      {"https://www.eqsl.cc/qslcard/InBox.cfm", true},
      {"HTTPS://www.eqsl.cc/", true},
      {"http://www.eqsl.cc/", false},
      {"file:///etc/passwd", false},
      {"https://", false},
      {"https:///path", false},
      {"https://host/a b", false},
      {"https://host/\x01", false},
      {"https://host/\xC3\xA8", false},
      {"-https://host", false},
      {"javascript:alert(1)", false},
  };
  for (const auto& c : urls) EXPECT_EQ(is_openable_web_address(c.url), c.ok) << c.url;
  const struct {
    std::filesystem::path path;
    bool ok;
  } paths[] = {
      {"/home/u/Cartoline eQSL", true},
      {"/home/u/Manuale-Quiravel.pdf", true},
      {"relativo/cartella", false},
      {"--help", false},
      {"", false},
      {"/home/u/a\nb", false},
      {std::string("/home/u/a\0b", 11), false},
  };
  for (const auto& c : paths) EXPECT_EQ(is_openable_path(c.path), c.ok) << c.path;
}

TEST(Opener, RecordingOpenerKeepsWhatItAccepted) {
  RecordingOpener opener;
  EXPECT_TRUE(opener.open_path("/home/u/Cartoline"));
  EXPECT_FALSE(opener.open_path("Cartoline"));
  EXPECT_TRUE(opener.open_web_address("https://www.eqsl.cc/"));
  EXPECT_FALSE(opener.open_web_address("http://www.eqsl.cc/"));
  EXPECT_EQ(opener.paths(), std::vector<std::filesystem::path>{"/home/u/Cartoline"});
  EXPECT_EQ(opener.web_addresses(), std::vector<std::string>{"https://www.eqsl.cc/"});
}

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
