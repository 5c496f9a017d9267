#pragma once
// File dialogs for tests: each dialog takes the next prepared answer and records what it was
// asked. A dialog with no answer left counts as cancelled.

#include <deque>
#include <mutex>
#include <variant>
#include <vector>

#include "platform/file_dialogs.hpp"

namespace quiravel {

class ScriptedFileDialogs final : public FileDialogs {
 public:
  using Request = std::variant<OpenFileRequest, SaveFileRequest, FolderRequest>;

  DialogResult open_file(const OpenFileRequest& request) override;
  DialogResult save_file(const SaveFileRequest& request) override;
  DialogResult pick_folder(const FolderRequest& request) override;

  // The next dialog, of whatever kind, answers with this path.
  void choose(std::filesystem::path path);
  // The next dialog is cancelled.
  void cancel();
  // The next dialog cannot be shown.
  void fail();

  // Every dialog asked for so far, in order.
  std::vector<Request> requests() const;
  // Answers not used yet.
  std::size_t answers_left() const;

 private:
  DialogResult next(Request request);

  mutable std::mutex mutex_;
  std::deque<DialogResult> answers_;
  std::vector<Request> requests_;
};

}  // namespace quiravel
