/*
 * Gathers the environment values that decide the user's folders and hands them to the shared
 * folder rules. Each call reads the environment afresh, so nothing is cached. It also finds the
 * running program's own file.
 */
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/files.hpp"
#include "platform/folders.hpp"
#include "platform/linux/environment.hpp"

namespace quiravel {
namespace {

std::optional<std::string> home_from_passwd() {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // getpwuid_r returns 0 even when the user has no entry, so found is tested as well.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr) {
    return std::nullopt;
  }
  // pw_dir points into buffer, so the text is copied before buffer goes away.
  return std::string(found->pw_dir);
}

}  // namespace

FolderEnv current_folder_env() {
  FolderEnv env;
  env.home = env_value("HOME");
  // An empty HOME is treated like an unset one.
  if (!env.home || env.home->empty()) env.home = home_from_passwd();
  env.xdg_data_home = env_value("XDG_DATA_HOME");
  env.xdg_config_home = env_value("XDG_CONFIG_HOME");
  return env;
}

std::optional<std::filesystem::path> user_data_home() { return data_home(current_folder_env()); }

std::optional<std::filesystem::path> user_documents_folder() {
  const FolderEnv env = current_folder_env();
  std::string text;
  if (const auto file = user_dirs_file(env)) {
    // A missing or unreadable file names no folder.
    if (auto bytes = read_whole_file(*file)) text = std::move(*bytes);
  }
  return documents_folder(env, text);
}

std::optional<std::filesystem::path> program_file() {
  std::error_code ec;
  // The kernel keeps this link pointing at the executable of the current process.
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || path.empty()) return std::nullopt;
  return path;
}

}  // namespace quiravel
