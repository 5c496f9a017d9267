#pragma once
// A new empty folder of its own under the system's temporary folder (mkdtemp does not exist on
// every system).

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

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
