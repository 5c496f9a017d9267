#pragma once
// Paths at the boundary with text. Stored paths are UTF-8 text; a std::filesystem::path made
// from a plain std::string would read its bytes in the system's code page on Windows, so every
// conversion goes through these two.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quiravel {

// The path that UTF-8 text names.
std::filesystem::path path_from_utf8(std::string_view text);

// The UTF-8 text of a path; none when the path has no faithful text form (bytes that are not
// UTF-8 on Linux, a lone surrogate on Windows).
std::optional<std::string> utf8_of_path(const std::filesystem::path& path);

}  // namespace quiravel
