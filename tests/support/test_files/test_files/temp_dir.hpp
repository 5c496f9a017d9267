#pragma once
// A new empty folder of its own under the system's temporary folder (mkdtemp does not exist on
// every system).

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quiravel::test_files {

inline std::filesystem::path make_temp_dir(std::string_view prefix) {
  std::random_device seed;
  std::mt19937_64 random(seed());
  const auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto dir = base / (std::string(prefix) + "-" + std::to_string(random() % 1'000'000'000'000ULL));
    // create_directory reports false when the name is taken: then another name is tried.
    if (std::filesystem::create_directory(dir)) return dir;
  }
  throw std::runtime_error("no temporary folder could be made");
}

}  // namespace quiravel::test_files
