#pragma once
// Environment variables of the process, read as UTF-16 and returned as UTF-8.

#include <optional>
#include <string>

namespace quiravel::win {

// None when the variable is unset (or its value is not valid UTF-16).
std::optional<std::string> env_value(const wchar_t* name);

// Whether a person may be in front of the program: not when QUIRAVEL_HEADLESS is set to a
// non-empty value (test runs).
bool desktop_can_show_windows();

}  // namespace quiravel::win
