/*
 * Converts between UTF-8 and UTF-16 in two system calls, the first to measure and the second to
 * fill a string of exactly that size. Malformed input gives none, except through narrow_replacing.
 */
#include "platform/windows/wide.hpp"

#include <windows.h>

#include <climits>

namespace quiravel::win {

std::optional<std::wstring> widen(std::string_view utf8) {
  // The system call treats a length of 0 as an error, so empty text is answered before it.
  if (utf8.empty()) return std::wstring();
  if (utf8.size() > INT_MAX) return std::nullopt;
  const int len = static_cast<int>(utf8.size());
  // With the length passed, no terminating zero is needed or counted: the two bytes of "é" give n
  // = 1.
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), len, nullptr, 0);
  if (n <= 0) return std::nullopt;
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), len, out.data(), n) != n) return std::nullopt;
  return out;
}

namespace {

// `flags`: WC_ERR_INVALID_CHARS to fail on a lone surrogate, 0 to turn it into U+FFFD.
std::optional<std::string> to_utf8(std::wstring_view utf16, DWORD flags) {
  if (utf16.empty()) return std::string();
  if (utf16.size() > INT_MAX) return std::nullopt;
  const int len = static_cast<int>(utf16.size());
  const int n = WideCharToMultiByte(CP_UTF8, flags, utf16.data(), len, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::nullopt;
  std::string out(static_cast<std::size_t>(n), '\0');
  if (WideCharToMultiByte(CP_UTF8, flags, utf16.data(), len, out.data(), n, nullptr, nullptr) != n) {
    return std::nullopt;
  }
  return out;
}

}  // namespace

std::optional<std::string> narrow(std::wstring_view utf16) { return to_utf8(utf16, WC_ERR_INVALID_CHARS); }

// A failed conversion, such as text longer than INT_MAX, also comes back empty.
std::string narrow_replacing(std::wstring_view utf16) { return to_utf8(utf16, 0).value_or(std::string()); }

}  // namespace quiravel::win
