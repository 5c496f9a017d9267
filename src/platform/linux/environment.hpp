#pragma once
// Reading the process environment.

#include <cstdlib>
#include <optional>
#include <string>

namespace quiravel {

// The variable's value; none when it is not set.
inline std::optional<std::string> env_value(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

// Whether the variable is set to something other than the empty text.
inline bool env_non_empty(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0';
}

// Whether a desktop could show a window: a display is named, and the run was not marked as
// having no one in front of it (QUIRAVEL_HEADLESS, set by test runs on a virtual display).
inline bool desktop_can_show_windows() {
  return (env_non_empty("DISPLAY") || env_non_empty("WAYLAND_DISPLAY")) && !env_non_empty("QUIRAVEL_HEADLESS");
}

}  // namespace quiravel
