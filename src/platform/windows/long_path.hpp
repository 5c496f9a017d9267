#pragma once
// The long form of a path ("\\?\C:\..." or "\\?\UNC\server\share\..."), which the file calls
// of the system take past 260 characters whatever the machine's long-path setting.

#include <filesystem>
#include <string>

namespace quiravel::win {

// The full path (relative paths against the current folder; "/" turned into "\", "." and ".."
// resolved) with the long-form prefix. A path already in a device or long form is returned as
// it is; an empty path stays empty.
std::wstring long_form(const std::filesystem::path& path);

}  // namespace quiravel::win
