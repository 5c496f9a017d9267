#include "platform/fonts.hpp"

#include <system_error>

#include "platform/files.hpp"

namespace quiravel {

std::optional<FontFile> read_font_file(FontRole role) {
  for (const auto& path : font_candidates(role)) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size == 0 || size > max_font_file_bytes) continue;
    auto bytes = read_whole_file(path);
    if (!bytes || bytes->empty()) continue;
    return FontFile{path, std::move(*bytes)};
  }
  return std::nullopt;
}

}  // namespace quiravel
