#pragma once
// UTF-8 text of the program and UTF-16 text of the Windows API, converted at the boundary.

#include <optional>
#include <string>
#include <string_view>

namespace quiravel::win {

// None when the text is not valid UTF-8 (or too long for the API).
std::optional<std::wstring> widen(std::string_view utf8);
// None when the text is not valid UTF-16 (a lone surrogate).
std::optional<std::string> narrow(std::wstring_view utf16);
// The same, but a lone surrogate becomes U+FFFD; empty when the text is too long for the API.
std::string narrow_replacing(std::wstring_view utf16);

}  // namespace quiravel::win
