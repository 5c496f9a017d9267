#pragma once
// Forced into every translation unit of src/ by the build (see quiravel_module): a
// std::filesystem::path made from narrow text (std::string, std::string_view, char pointers)
// does not compile. On Windows such a path reads its bytes in the ANSI code page, so "Nicolò"
// or a Cyrillic folder name turns into another file; stored paths are UTF-8 and go through
// path_from_utf8 (model/paths.hpp), which builds them from char8_t text. String literals
// (ASCII names such as "aperto.lock") stay allowed. On Linux a temporary std::string takes the
// native overload and slips through; the Windows build catches those too.

#include <filesystem>
#include <string>
#include <string_view>

namespace std::filesystem {

#define QUIRAVEL_NO_PATH_FROM(Text)                             \
  template <>                                                   \
  path::path(Text const&, format) = delete;                     \
  template <>                                                   \
  path& path::operator/=(Text const&) = delete;                 \
  template <>                                                   \
  path& path::append(Text const&) = delete;                     \
  template <>                                                   \
  path& path::operator+=(Text const&) = delete;                 \
  template <>                                                   \
  path& path::concat(Text const&) = delete;                     \
  template <>                                                   \
  path& path::assign(Text const&) = delete;

QUIRAVEL_NO_PATH_FROM(std::string)
QUIRAVEL_NO_PATH_FROM(std::string_view)
QUIRAVEL_NO_PATH_FROM(const char*)
QUIRAVEL_NO_PATH_FROM(char*)

#undef QUIRAVEL_NO_PATH_FROM

}  // namespace std::filesystem
