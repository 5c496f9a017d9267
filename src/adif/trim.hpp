#pragma once
// Trimming in the ADIF module's hot paths: the usual text neither begins nor ends with white
// space or a non-ASCII byte, and is returned after two byte tests; anything else goes through
// the one definition of white space in model/text.hpp.

#include <string_view>

#include "model/text.hpp"

namespace quiravel::adif_text {

// Printable ASCII (above the space, below 0x80) can neither be white space nor begin a
// multi-byte character.
inline bool is_plain_edge(char c) noexcept {
  const auto b = static_cast<unsigned char>(c);
  return b > 0x20 && b < 0x80;
}

// `s` trimmed of Unicode white space (the rule for values).
inline std::string_view trim_value(std::string_view s) noexcept {
  if (s.empty() || (is_plain_edge(s.front()) && is_plain_edge(s.back()))) return s;
  return trim_unicode_space(s);
}

// `s` trimmed of ASCII white space (the rule for tag names and lengths).
inline std::string_view trim_name(std::string_view s) noexcept {
  if (s.empty() || (static_cast<unsigned char>(s.front()) > 0x20 && static_cast<unsigned char>(s.back()) > 0x20)) {
    return s;
  }
  return trim_ascii_space(s);
}

}  // namespace quiravel::adif_text
