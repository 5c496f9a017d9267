// The program's faces from the Windows fonts folder: Segoe UI for text, Segoe UI Semibold for
// headings, Bahnschrift for figures; Segoe UI Symbol, then Arial, to cover every other glyph.
#include <windows.h>

#include <string>

#include "platform/fonts.hpp"

namespace quiravel {
namespace {

std::filesystem::path fonts_folder() {
  std::wstring windir(MAX_PATH, L'\0');
  const UINT n = GetWindowsDirectoryW(windir.data(), static_cast<UINT>(windir.size()));
  if (n == 0 || n >= windir.size()) return std::filesystem::path(L"C:\\Windows\\Fonts");
  windir.resize(n);
  return std::filesystem::path(windir) / L"Fonts";
}

}  // namespace

std::vector<std::filesystem::path> font_candidates(FontRole role) {
  const std::filesystem::path fonts = fonts_folder();
  switch (role) {
    case FontRole::Regular: return {fonts / L"segoeui.ttf"};
    case FontRole::Semibold: return {fonts / L"seguisb.ttf"};
    case FontRole::Figures: return {fonts / L"bahnschrift.ttf"};
    case FontRole::Fallback: return {fonts / L"seguisym.ttf", fonts / L"arial.ttf"};
  }
  return {};
}

}  // namespace quiravel
