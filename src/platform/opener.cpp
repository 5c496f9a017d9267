#include "platform/opener.hpp"

#include <algorithm>

namespace quiravel {

bool is_openable_web_address(std::string_view url) noexcept {
  constexpr std::string_view scheme = "https://";
  if (url.size() <= scheme.size()) return false;
  for (std::size_t i = 0; i < scheme.size(); ++i) {
    const char c = url[i] >= 'A' && url[i] <= 'Z' ? static_cast<char>(url[i] - 'A' + 'a') : url[i];
    if (c != scheme[i]) return false;
  }
  // A host must follow: not an empty one ("https:///x"), not a path or query at once.
  const char first = url[scheme.size()];
  if (first == '/' || first == '?' || first == '#') return false;
  return std::all_of(url.begin(), url.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u > 0x20 && u < 0x7F;
  });
}

bool is_openable_path(const std::filesystem::path& path) noexcept {
  // native(): bytes here, UTF-16 units on Windows; either way the same three characters.
  const auto& s = path.native();
  return path.is_absolute() && std::none_of(s.begin(), s.end(), [](auto c) { return c == 0 || c == '\n' || c == '\r'; });
}

}  // namespace quiravel
