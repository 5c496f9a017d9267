#pragma once
// A scratch folder of its own for one test, removed with everything in it at the end.

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

namespace quiravel::testing {

class TempDir {
 public:
  TempDir() {
    std::random_device random;
    // A name nobody else holds: create_directory fails on one that exists, so try again.
    do {
      path_ = std::filesystem::temp_directory_path() / ("qv-test-" + std::to_string(random()) + std::to_string(random()));
    } while (!std::filesystem::create_directory(path_));
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }

  const std::filesystem::path& path() const noexcept { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

  // Writes `bytes` to `name` below the folder and returns the full path.
  std::filesystem::path write(const std::filesystem::path& name, std::string_view bytes,
                              std::filesystem::perms perms = std::filesystem::perms::owner_read |
                                                             std::filesystem::perms::owner_write) const {
    const std::filesystem::path p = path_ / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
    std::filesystem::permissions(p, perms);
    return p;
  }

  // A shell script named `name` that runs `body`, ready to stand in for a program on PATH.
  std::filesystem::path script(const std::filesystem::path& name, std::string_view body) const {
    using std::filesystem::perms;
    return write(name, "#!/bin/sh\n" + std::string(body) + "\n", perms::owner_all);
  }

 private:
  std::filesystem::path path_;
};

}  // namespace quiravel::testing
