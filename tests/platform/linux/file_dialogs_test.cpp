// The Linux dialogs without the portal, with shell scripts standing in for the dialog
// programs.
#include <gtest/gtest.h>

#include "platform/linux/system_file_dialogs.hpp"
#include "platform/files.hpp"
#include "test_files/temp_dir.hpp"

namespace quiravel {
namespace {

class DialogProgramsTest : public ::testing::Test {
 protected:
  // A stand-in program that records its arguments, one a line, then prints `out` and ends
  // with `code`.
  std::string fake(const char* name, std::string_view out, int code) {
    const auto log = dir / (std::string(name) + ".args");
    return dir
        .script(name, "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + log.native() + "'\nprintf '%s' '" +
                          std::string(out) + "'\nexit " + std::to_string(code))
        .native();
  }
  std::string args_of(const char* name) const {
    return read_whole_file(dir / (std::string(name) + ".args")).value_or("(not run)");
  }

  testing::TempDir dir;
};

TEST_F(DialogProgramsTest, ZenityAnswersFirst) {
  auto dialogs = make_linux_file_dialogs(
      {.use_portal = false, .zenity = fake("zenity", "/home/u/log.adi\n", 0), .kdialog = fake("kdialog", "", 0)});
  const DialogResult r = dialogs->open_file({"Scegli", {{"Log ADIF", {"adi"}}}});
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, std::filesystem::path("/home/u/log.adi"));
  EXPECT_EQ(args_of("zenity"), "--file-selection\n--title=Scegli\n--file-filter=Log ADIF | *.adi *.ADI\n");
  EXPECT_EQ(args_of("kdialog"), "(not run)");
}

TEST_F(DialogProgramsTest, CancelIsFinalButAProgramThatFailsPassesOn) {
  auto cancelled = make_linux_file_dialogs(
      {.use_portal = false, .zenity = fake("zenity", "", 1), .kdialog = fake("kdialog", "/x\n", 0)});
  const DialogResult r1 = cancelled->pick_folder({"Dove"});
  ASSERT_TRUE(r1);
  EXPECT_FALSE(*r1);
  EXPECT_EQ(args_of("kdialog"), "(not run)");

  auto failing = make_linux_file_dialogs(
      {.use_portal = false, .zenity = fake("zenity", "", 255), .kdialog = fake("kdialog", "/home/u/log.adi\n", 0)});
  const DialogResult r2 = failing->save_file({"", "log.adi", {{"ADIF", {"adi"}}}});
  ASSERT_TRUE(r2);
  EXPECT_EQ(*r2, std::filesystem::path("/home/u/log.adi"));
  EXPECT_EQ(args_of("kdialog"), "--getsavefilename\nlog.adi\n*.adi *.ADI|ADIF\n");
}

// A name typed without an extension gets the type's; a name with one, or one whose longer
// form names a file the dialog did not ask about replacing, stays as chosen.
TEST_F(DialogProgramsTest, SaveAddsTheTypesExtensionToANameWithout) {
  (void)dir.write("esistente.adi", "an earlier export");
  const struct {
    std::string chosen;
    std::filesystem::path expected;
  } cases[] = {
      {dir.path().native() + "/eqsl", dir / "eqsl.adi"},
      {dir.path().native() + "/eqsl.adi", dir / "eqsl.adi"},
      {dir.path().native() + "/eqsl.txt", dir / "eqsl.txt"},
      {dir.path().native() + "/esistente", dir / "esistente"},
  };
  for (const auto& c : cases) {
    auto dialogs = make_linux_file_dialogs({.use_portal = false, .zenity = fake("zenity", c.chosen + "\n", 0)});
    const DialogResult r = dialogs->save_file({"", "eqsl.adi", {{"ADIF", {"adi"}}}});
    ASSERT_TRUE(r && *r) << c.chosen;
    EXPECT_EQ(**r, c.expected) << c.chosen;
  }
  EXPECT_EQ(default_extension({"", "x", {{"Tutti i file", {"*"}}, {"Log ADIF", {"adi", "adif"}}}}), "adi");
  EXPECT_EQ(default_extension({"", "x", {{"Tutti i file", {"*"}}}}), "");
}

TEST_F(DialogProgramsTest, NoProgramMeansNoDialog) {
  auto none = make_linux_file_dialogs(
      {.use_portal = false, .zenity = (dir / "absent-zenity").native(), .kdialog = ""});
  EXPECT_EQ(none->open_file({"Scegli", {}}).error(), DialogFailure::Unavailable);
}

}  // namespace
}  // namespace quiravel
