#pragma once
// An opener for tests: applies the same refusals as the real one and records what it would
// have opened, without starting anything.

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/opener.hpp"

namespace quiravel {

class RecordingOpener final : public Opener {
 public:
  bool open_path(const std::filesystem::path& path) override;
  bool open_web_address(std::string_view url) override;

  // What was opened (refused requests are not recorded), in order.
  std::vector<std::filesystem::path> paths() const;
  std::vector<std::string> web_addresses() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::filesystem::path> paths_;
  std::vector<std::string> addresses_;
};

}  // namespace quiravel
