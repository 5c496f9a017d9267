#pragma once
// Scratch folders for tests: a new empty folder of its own under the system's temporary folder
// (mkdtemp does not exist on every system), and a folder object that removes itself.

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quiravel::test_files {

inline std::filesystem::path make_temp_dir(const std::filesystem::path& prefix) {
  std::random_device seed;
  std::mt19937_64 random(seed());
  const auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path name = prefix;
    name += "-" + std::to_string(random() % 1'000'000'000'000ULL);
    const auto dir = base / name;
    // create_directory reports false when the name is taken: then another name is tried.
    if (std::filesystem::create_directory(dir)) return dir;
  }
  throw std::runtime_error("no temporary folder could be made");
}

}  // namespace quiravel::test_files

namespace quiravel::testing {

// A scratch folder of its own for one test, removed with everything in it at the end.
class TempDir {
 public:
  TempDir() : path_(test_files::make_temp_dir("qv-test")) {}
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
