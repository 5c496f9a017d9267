#pragma once
// A folder the system knows by its id (the user's Documents, the fonts folder, ...).

#include <windows.h>
#include <shlobj.h>

#include <filesystem>
#include <optional>

namespace quiravel::win {

// The folder's path; none when the system has none for this user or gives an empty one.
std::optional<std::filesystem::path> known_folder(REFKNOWNFOLDERID id);

}  // namespace quiravel::win
