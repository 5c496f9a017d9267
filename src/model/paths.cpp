/*
 * Converts between UTF-8 text and paths through char8_t strings, so the platform's narrow code
 * page takes no part in either direction.
 */
#include "model/paths.hpp"

#include "model/text.hpp"

namespace quiravel {

std::filesystem::path path_from_utf8(std::string_view text) {
  return std::filesystem::path(std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

std::optional<std::string> utf8_of_path(const std::filesystem::path& path) {
  std::string text;
  try {
    const std::u8string u8 = path.u8string();
    text.assign(u8.begin(), u8.end());
  } catch (...) {
    return std::nullopt;  // Windows: a name that is not valid UTF-16
  }
  // On Linux u8string passes the name's bytes on unchecked, so invalid ones are caught here.
  if (!is_valid_utf8(text)) return std::nullopt;
  return text;
}

}  // namespace quiravel
