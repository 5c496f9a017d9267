#pragma once
// The argument vectors of the dialog programs used where the desktop portal does not answer,
// built by pure functions so they can be checked without showing anything.

#include <string>
#include <string_view>
#include <vector>

#include "platform/file_dialogs.hpp"

namespace quiravel {

// The glob patterns of a filter: "*" for "*", else "*.ext" and, when it differs, "*.EXT"
// (the dialogs compare names case by case; the Windows ones do not).
std::vector<std::string> filter_patterns(const FileFilter& filter);

std::vector<std::string> zenity_open_argv(const OpenFileRequest& request);
std::vector<std::string> zenity_save_argv(const SaveFileRequest& request);
std::vector<std::string> zenity_folder_argv(const FolderRequest& request);
std::vector<std::string> zenity_error_argv(std::string_view title, std::string_view text);

std::vector<std::string> kdialog_open_argv(const OpenFileRequest& request);
std::vector<std::string> kdialog_save_argv(const SaveFileRequest& request);
std::vector<std::string> kdialog_folder_argv(const FolderRequest& request);

// What a dialog program's answer means: its exit code 0 with a path on standard output (one
// trailing line break dropped) is a choice, 1 is a cancel, anything else (or 0 with an empty
// or relative answer) a failure to show the dialog.
DialogResult read_dialog_answer(int exit_code, std::string_view out);

// The local path of a "file://" URI as the portal answers it (percent escapes decoded);
// none for another scheme, a remote host or an escape that does not decode.
std::optional<std::filesystem::path> path_of_file_uri(std::string_view uri);

}  // namespace quiravel
