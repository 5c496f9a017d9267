/*
 * Plays back a queue of answers shared by the three dialog kinds. Tests queue answers first; each
 * dialog then goes through next, which logs the request and takes the oldest answer, all under one
 * mutex.
 */
#include "platform/scripted_file_dialogs.hpp"

namespace quiravel {

DialogResult ScriptedFileDialogs::open_file(const OpenFileRequest& request) { return next(request); }
DialogResult ScriptedFileDialogs::save_file(const SaveFileRequest& request) { return next(request); }
DialogResult ScriptedFileDialogs::pick_folder(const FolderRequest& request) { return next(request); }

void ScriptedFileDialogs::choose(std::filesystem::path path) {
  const std::lock_guard lock(mutex_);
  answers_.emplace_back(std::optional<std::filesystem::path>(std::move(path)));
}

void ScriptedFileDialogs::cancel() {
  const std::lock_guard lock(mutex_);
  // An empty optional is a successful result without a path, which keeps cancelling distinct from
  // the error queued by fail.
  answers_.emplace_back(std::optional<std::filesystem::path>());
}

void ScriptedFileDialogs::fail() {
  const std::lock_guard lock(mutex_);
  answers_.emplace_back(unexpected(DialogFailure::Unavailable));
}

std::vector<ScriptedFileDialogs::Request> ScriptedFileDialogs::requests() const {
  const std::lock_guard lock(mutex_);
  return requests_;
}

std::size_t ScriptedFileDialogs::answers_left() const {
  const std::lock_guard lock(mutex_);
  return answers_.size();
}

DialogResult ScriptedFileDialogs::next(Request request) {
  const std::lock_guard lock(mutex_);
  // Logged before the queue is checked, so a dialog without a prepared answer still appears in
  // requests.
  requests_.push_back(std::move(request));
  if (answers_.empty()) return std::optional<std::filesystem::path>();
  DialogResult answer = std::move(answers_.front());
  answers_.pop_front();
  return answer;
}

}  // namespace quiravel
