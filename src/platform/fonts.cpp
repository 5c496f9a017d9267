#include "platform/fonts.hpp"

#include <system_error>

#include "platform/files.hpp"

namespace quiravel {

std::optional<FontFile> read_font_at(const std::filesystem::path& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size == 0 || size > max_font_file_bytes) return std::nullopt;
  auto bytes = read_whole_file(path);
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
