/*
 * Runs each request through the shared address and path checks, then appends it to a list under
 * the mutex. Paths and addresses have separate lists, so the order between the two kinds is not
 * kept.
 */
#include "platform/recording_opener.hpp"

namespace quiravel {

bool RecordingOpener::open_path(const std::filesystem::path& path) {
  if (!is_openable_path(path)) return false;
  const std::lock_guard lock(mutex_);
  paths_.push_back(path);
  return true;
}

bool RecordingOpener::open_web_address(std::string_view url) {
  if (!is_openable_web_address(url)) return false;
  const std::lock_guard lock(mutex_);
  addresses_.emplace_back(url);
  return true;
}

std::vector<std::filesystem::path> RecordingOpener::paths() const {
  const std::lock_guard lock(mutex_);
  return paths_;
}

std::vector<std::string> RecordingOpener::web_addresses() const {
  const std::lock_guard lock(mutex_);
  return addresses_;
}

}  // namespace quiravel
