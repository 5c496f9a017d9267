// The program's faces from the Windows fonts folders: Segoe UI for text, Segoe UI Semibold for
// headings, Bahnschrift for figures; Segoe UI Symbol, then Arial, to cover every other glyph;
// the system's faces of other scripts behind them.
//
// The system's folder comes from the known folder, not from the Windows directory: on a Remote
// Desktop host a program that is not terminal-server aware gets a Windows directory of its own
// per user, which holds no fonts (and WINDIR is per user there too). Fonts a user installed
// for themselves only live in their own folder, looked at after the system's.
#include <windows.h>

#include <string>

#include "platform/fonts.hpp"
#include "platform/windows/known_folder.hpp"

namespace quiravel {
namespace {

std::filesystem::path system_fonts_folder() {
  if (auto fonts = win::known_folder(FOLDERID_Fonts)) return *fonts;
  // The shared Windows directory, also on a Remote Desktop host.
  std::wstring windir(MAX_PATH, L'\0');
  const UINT n = GetSystemWindowsDirectoryW(windir.data(), static_cast<UINT>(windir.size()));
  if (n == 0 || n >= windir.size()) return std::filesystem::path(L"C:\\Windows\\Fonts");
  windir.resize(n);
  return std::filesystem::path(windir) / L"Fonts";
}

// The system's folder first, then the user's own.
std::vector<std::filesystem::path> fonts_folders() {
  std::vector<std::filesystem::path> folders{system_fonts_folder()};
  if (auto local = win::known_folder(FOLDERID_LocalAppData)) {
    folders.push_back(*local / L"Microsoft" / L"Windows" / L"Fonts");
  }
  return folders;
}

// Each name in each folder: a name's places before the next name.
std::vector<std::filesystem::path> in_folders(std::initializer_list<const wchar_t*> names) {
  const auto folders = fonts_folders();
  std::vector<std::filesystem::path> out;
  for (const wchar_t* name : names) {
    for (const auto& folder : folders) out.push_back(folder / name);
  }
  return out;
}

}  // namespace

std::vector<std::filesystem::path> font_candidates(FontRole role) {
  switch (role) {
    case FontRole::Regular: return in_folders({L"segoeui.ttf"});
    case FontRole::Semibold: return in_folders({L"seguisb.ttf"});
    case FontRole::Figures: return in_folders({L"bahnschrift.ttf"});
    case FontRole::Fallback: return in_folders({L"seguisym.ttf", L"arial.ttf"});
    case FontRole::Scripts:
      // Japanese before Chinese: of the two, Japanese stations write far more cards.
      return in_folders({L"YuGothM.ttc", L"msgothic.ttc", L"msyh.ttc", L"msjh.ttc", L"malgun.ttf", L"LeelawUI.ttf",
                         L"Nirmala.ttf", L"ebrima.ttf", L"gadugi.ttf", L"mmrtext.ttf", L"himalaya.ttf",
                         L"tahoma.ttf"});
  }
  return {};
}

}  // namespace quiravel
