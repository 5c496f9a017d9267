// The scripted dialogs that window tests use.
#include <gtest/gtest.h>

#include "platform/scripted_file_dialogs.hpp"

namespace quiravel {
namespace {

// Prepared answers are used up one per dialog, whatever its kind. The star takes the value out of
// the DialogResult, which is itself optional: nullopt is a cancel, while a failure has only an
// error.
TEST(ScriptedFileDialogs, AnswerInOrderAndRecordTheRequests) {
  ScriptedFileDialogs dialogs;
  dialogs.choose("/home/u/log.adi");
  dialogs.cancel();
  dialogs.fail();
  EXPECT_EQ(*dialogs.open_file({"Scegli", {}}), std::filesystem::path("/home/u/log.adi"));
  EXPECT_EQ(*dialogs.pick_folder({"Dove"}), std::nullopt);
  EXPECT_EQ(dialogs.save_file({"", "log.adi", {}}).error(), DialogFailure::Unavailable);
  EXPECT_EQ(*dialogs.open_file({"Ancora", {}}), std::nullopt);  // nothing left: cancelled
  // One list holds all three kinds of request in call order, including the last one, for which no
  // answer was left.
  const std::vector<ScriptedFileDialogs::Request> expected = {
      OpenFileRequest{"Scegli", {}}, FolderRequest{"Dove"}, SaveFileRequest{"", "log.adi", {}},
      OpenFileRequest{"Ancora", {}}};
  EXPECT_EQ(dialogs.requests(), expected);
  EXPECT_EQ(dialogs.answers_left(), 0U);
}

}  // namespace
}  // namespace quiravel
