/*
 * Loads font files, turning a failed read, an empty file and one over the cap alike into none, so
 * the search moves to the next candidate.
 */
#include "platform/fonts.hpp"

#include "platform/files.hpp"

namespace quiravel {

std::optional<FontFile> read_font_at(const std::filesystem::path& path) {
  auto bytes = read_whole_file_capped(path, max_font_file_bytes);
  if (!bytes || bytes->empty()) return std::nullopt;
  return FontFile{path, std::move(*bytes)};
}

std::optional<FontFile> read_font_file(FontRole role) {
  for (const auto& path : font_candidates(role)) {
    if (auto file = read_font_at(path)) return file;
  }
  return std::nullopt;
}

}  // namespace quiravel
