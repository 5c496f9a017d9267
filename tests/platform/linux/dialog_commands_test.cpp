/*
 * Checks the text side of the zenity and kdialog dialogs: the argument vectors built from a
 * request, the meaning given to an exit code and its output, and the decoding of file URIs.
 * Requests, codes and strings go in as plain values and the results are compared, so no dialog has
 * to appear. Each test walks a table, and a new case is one more row.
 */
#include <gtest/gtest.h>

#include "platform/linux/dialog_commands.hpp"

namespace quiravel {
namespace {

using Argv = std::vector<std::string>;

// Each extension turns into a lower and an upper case pattern, so adi gives *.adi *.ADI, while the
// bare star stays a single *.
const std::vector<FileFilter> import_filters = {{"Log ADIF", {"adi", "adif"}}, {"Tutti i file", {"*"}}};

TEST(DialogCommands, ArgumentVectorsOfTheDialogPrograms) {
  const OpenFileRequest open{"Scegli il log", import_filters};
  // With an empty title both builders leave the title option out instead of passing an empty one.
  const SaveFileRequest save{"", "log.adi", {{"ADIF", {"adi"}}}};
  // With no filters zenity gets no --file-filter at all, but kdialog still gets the catch-all * as
  // its last argument.
  const SaveFileRequest titled_save{"Salva", "eqsl.adi", {}};
  const FolderRequest folder{"Dove salvare le cartoline"};
  const struct {
    const char* what;
    Argv argv, expected;
  } cases[] = {
      {"zenity open", zenity_open_argv(open),
       {"zenity", "--file-selection", "--title=Scegli il log", "--file-filter=Log ADIF | *.adi *.ADI *.adif *.ADIF",
        "--file-filter=Tutti i file | *"}},
      {"zenity save keeps its own title", zenity_save_argv(save),
       {"zenity", "--file-selection", "--save", "--confirm-overwrite", "--filename=log.adi",
        "--file-filter=ADIF | *.adi *.ADI"}},
      {"zenity save with a title", zenity_save_argv(titled_save),
       {"zenity", "--file-selection", "--save", "--confirm-overwrite", "--title=Salva", "--filename=eqsl.adi"}},
      {"zenity folder", zenity_folder_argv(folder),
       {"zenity", "--file-selection", "--directory", "--title=Dove salvare le cartoline"}},
      {"zenity error", zenity_error_argv("Quiravel", "<b>già</b> aperto"),
       {"zenity", "--error", "--no-markup", "--title=Quiravel", "--text=<b>già</b> aperto"}},
      {"kdialog open", kdialog_open_argv(open),
       {"kdialog", "--title", "Scegli il log", "--getopenfilename", ".",
        "*.adi *.ADI *.adif *.ADIF|Log ADIF\n*|Tutti i file"}},
      {"kdialog save", kdialog_save_argv(save), {"kdialog", "--getsavefilename", "log.adi", "*.adi *.ADI|ADIF"}},
      {"kdialog save without filters", kdialog_save_argv(titled_save),
       {"kdialog", "--title", "Salva", "--getsavefilename", "eqsl.adi", "*"}},
      {"kdialog folder", kdialog_folder_argv(folder),
       {"kdialog", "--title", "Dove salvare le cartoline", "--getexistingdirectory", "."}},
      // The programs' separators inside a name cannot split it.
      {"separators in a name", zenity_open_argv({"t", {{"a|b\nc", {"x"}}}}),
       {"zenity", "--file-selection", "--title=t", "--file-filter=a b c | *.x *.X"}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.argv, c.expected) << c.what;
}

TEST(DialogCommands, AnswersOfTheDialogPrograms) {
  using Path = std::optional<std::filesystem::path>;
  const struct {
    int code;
    std::string_view out;
    // Two levels of optional: the outer one is empty on failure, the inner one on a cancel. Exit 0
    // counts only with exactly one absolute path, less its final newline; exit 255 is a failure
    // even when a good path was printed.
    std::optional<Path> expected;  // none: the dialog could not be shown
  } cases[] = {
      {0, "/home/u/log.adi\n", Path("/home/u/log.adi")},
      {0, "/home/u/con spazi.adi", Path("/home/u/con spazi.adi")},
      {1, "", Path()},  // cancelled
      {0, "", std::nullopt},
      {0, "relativo.adi\n", std::nullopt},
      {0, "/a\n/b\n", std::nullopt},
      {255, "/home/u/log.adi\n", std::nullopt},
      {-1, "", std::nullopt},
  };
  for (const auto& c : cases) {
    const DialogResult r = read_dialog_answer(c.code, c.out);
    // Must be an ASSERT: the comparison below dereferences c.expected on the strength of both
    // sides agreeing.
    ASSERT_EQ(r.has_value(), c.expected.has_value()) << c.code << " " << c.out;
    if (r) {
      EXPECT_EQ(*r, *c.expected) << c.out;
    }
  }
}

// Only an empty host or localhost is local. Escapes are decoded to bytes, so %C3%A8 becomes the
// two UTF-8 bytes of è; a cut-off escape, one that is not hexadecimal, and %00 each give no path.
TEST(DialogCommands, LocalPathsOfFileUris) {
  const struct {
    std::string_view uri;
    std::optional<std::filesystem::path> path;
  } cases[] = {
      {"file:///home/u/log.adi", "/home/u/log.adi"},
      {"file:///home/u/con%20spazi%C3%A8.adi", "/home/u/con spazi\xC3\xA8.adi"},
      {"file://localhost/tmp/x", "/tmp/x"},
      {"file://server/share/x", std::nullopt},
      {"https://example.org/x", std::nullopt},
      {"file:///bad%2", std::nullopt},
      {"file:///bad%zz", std::nullopt},
      {"file:///nul%00byte", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(path_of_file_uri(c.uri), c.path) << c.uri;
}

}  // namespace
}  // namespace quiravel
