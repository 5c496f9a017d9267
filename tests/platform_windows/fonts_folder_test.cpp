// The fonts folders: the system's known fonts folder, never one made of the Windows directory
// or WINDIR (per user on a Remote Desktop host), then the folder of fonts installed for the
// user alone.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/fonts.hpp"

namespace quiravel {
namespace {

namespace fs = std::filesystem;

fs::path known(REFKNOWNFOLDERID id) {
  PWSTR raw = nullptr;
  const HRESULT hr = SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &raw);
  const std::unique_ptr<wchar_t, decltype(&CoTaskMemFree)> owned(raw, &CoTaskMemFree);
  return SUCCEEDED(hr) && raw != nullptr ? fs::path(raw) : fs::path();
}

TEST(FontsFolders, SystemKnownFolderThenTheUsersOwnForEachName) {
  const fs::path system = known(FOLDERID_Fonts);
  const fs::path user = known(FOLDERID_LocalAppData) / "Microsoft" / "Windows" / "Fonts";
  ASSERT_FALSE(system.empty());
  // A per-user Windows directory, as a Remote Desktop host hands out, changes nothing.
  std::wstring windir(MAX_PATH, L'\0');
  windir.resize(GetEnvironmentVariableW(L"WINDIR", windir.data(), static_cast<DWORD>(windir.size())));
  SetEnvironmentVariableW(L"WINDIR", L"C:\\Users\\nessuno\\WINDOWS");
  const auto regular = font_candidates(FontRole::Regular);
  const auto fallback = font_candidates(FontRole::Fallback);
  SetEnvironmentVariableW(L"WINDIR", windir.empty() ? nullptr : windir.c_str());
  EXPECT_EQ(regular, (std::vector<fs::path>{system / "segoeui.ttf", user / "segoeui.ttf"}));
  EXPECT_EQ(fallback, (std::vector<fs::path>{system / "seguisym.ttf", user / "seguisym.ttf", system / "arial.ttf",
                                              user / "arial.ttf"}));
}

}  // namespace
}  // namespace quiravel
