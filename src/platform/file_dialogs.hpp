#pragma once
// Native file dialogs: open one file, save one file, pick one folder. A dialog keeps the
// calling thread waiting until the user closes it, so the window calls it before it takes the
// shared lock.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "util/expected.hpp"

namespace quiravel {

// One entry of a dialog's type list: a name ("Log ADIF") and the extensions it takes, without
// the dot ("adi"); "*" takes every file.
struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;

  friend bool operator==(const FileFilter&, const FileFilter&) = default;
};

struct OpenFileRequest {
  std::string title;
  std::vector<FileFilter> filters;

  friend bool operator==(const OpenFileRequest&, const OpenFileRequest&) = default;
};

struct SaveFileRequest {
  std::string title;  // empty: the dialog's own title
  std::string proposed_name;
  std::vector<FileFilter> filters;

  friend bool operator==(const SaveFileRequest&, const SaveFileRequest&) = default;
};

struct FolderRequest {
  std::string title;

  friend bool operator==(const FolderRequest&, const FolderRequest&) = default;
};

enum class DialogFailure : std::uint8_t {
  Unavailable,  // no dialog could be shown (no portal, no dialog program, no display)
};

// The chosen path, none when the user cancelled, or a failure when no dialog could be shown.
using DialogResult = expected<std::optional<std::filesystem::path>, DialogFailure>;

class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  virtual DialogResult open_file(const OpenFileRequest& request) = 0;
  virtual DialogResult save_file(const SaveFileRequest& request) = 0;
  virtual DialogResult pick_folder(const FolderRequest& request) = 0;
};

// The extension a name typed without one gets in a save dialog: the first one of the request's
// types that is not "*" ("adi"); empty when the request names none.
std::string default_extension(const SaveFileRequest& request);

// The chosen path of a save dialog that adds no extension itself, with "." and the default
// extension added when the name has none. A file that already exists under the longer name
// keeps the name as chosen: the dialog asked before replacing that name, not the longer one.
std::filesystem::path with_default_extension(std::filesystem::path chosen, const SaveFileRequest& request);

// The desktop's dialogs: the desktop portal's file chooser over D-Bus, else `zenity`, else
// `kdialog`. With no display, or QUIRAVEL_HEADLESS set, every dialog is Unavailable.
std::unique_ptr<FileDialogs> make_system_file_dialogs();

}  // namespace quiravel
