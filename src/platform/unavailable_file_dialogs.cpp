/*
 * Answers every dialog request at once with the Unavailable error, without showing anything. An
 * error is used rather than an empty path, because an empty path would read as the user
 * cancelling.
 */
#include "platform/unavailable_file_dialogs.hpp"

namespace quiravel {
namespace {

class UnavailableFileDialogs final : public FileDialogs {
 public:
  DialogResult open_file(const OpenFileRequest&) override { return unexpected(DialogFailure::Unavailable); }
  DialogResult save_file(const SaveFileRequest&) override { return unexpected(DialogFailure::Unavailable); }
  DialogResult pick_folder(const FolderRequest&) override { return unexpected(DialogFailure::Unavailable); }
};

}  // namespace

std::unique_ptr<FileDialogs> make_unavailable_file_dialogs() { return std::make_unique<UnavailableFileDialogs>(); }

}  // namespace quiravel
