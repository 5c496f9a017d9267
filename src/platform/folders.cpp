#include "platform/folders.hpp"

#include "model/paths.hpp"
#include "model/text.hpp"

namespace quiravel {
namespace {

std::optional<std::filesystem::path> absolute_or_none(const std::optional<std::string>& value) {
  if (!value || value->empty() || value->front() != '/') return std::nullopt;
  return path_from_utf8(*value);
}

std::optional<std::filesystem::path> home_of(const FolderEnv& env) { return absolute_or_none(env.home); }

// The value of XDG_DOCUMENTS_DIR, quotes removed; none when the text does not set it.
std::optional<std::string> documents_value(std::string_view text) {
  std::optional<std::string> found;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = trim_ascii_space(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    constexpr std::string_view name = "XDG_DOCUMENTS_DIR";
    if (line.substr(0, name.size()) != name) continue;
    line = trim_ascii_space(line.substr(name.size()));
    if (line.empty() || line.front() != '=') continue;
    line = trim_ascii_space(line.substr(1));
    if (line.size() < 2 || line.front() != '"' || line.back() != '"') continue;
    line = line.substr(1, line.size() - 2);
    // The file format allows escaped characters; a backslash keeps the one after it.
    std::string value;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) ++i;
      value.push_back(line[i]);
    }
    found = std::move(value);  // the last assignment wins, as when the shell reads the file
  }
  return found;
}

}  // namespace

std::optional<std::filesystem::path> data_home(const FolderEnv& env) {
  if (auto xdg = absolute_or_none(env.xdg_data_home)) return xdg;
  if (auto home = home_of(env)) return *home / ".local" / "share";
  return std::nullopt;
}

std::optional<std::filesystem::path> user_dirs_file(const FolderEnv& env) {
  if (auto xdg = absolute_or_none(env.xdg_config_home)) return *xdg / "user-dirs.dirs";
  if (auto home = home_of(env)) return *home / ".config" / "user-dirs.dirs";
  return std::nullopt;
}

std::optional<std::filesystem::path> documents_folder(const FolderEnv& env, std::string_view user_dirs_text) {
  const auto home = home_of(env);
  if (const auto value = documents_value(user_dirs_text)) {
    std::optional<std::filesystem::path> named;
    constexpr std::string_view home_var = "$HOME";
    if (std::string_view(*value).substr(0, home_var.size()) == home_var && home) {
      std::string_view rest = std::string_view(*value).substr(home_var.size());
      while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
      named = rest.empty() ? *home : *home / path_from_utf8(rest);
    } else if (!value->empty() && value->front() == '/') {
      named = path_from_utf8(*value);
    }
    // A value naming the home folder itself switches the folder off; fall back then.
    if (named && !(home && named->lexically_normal() == home->lexically_normal())) return named;
  }
  if (home) return *home / "Documents";
  return std::nullopt;
}

}  // namespace quiravel
