// Opening through the shell, which hands the path or address to its default program. The
// path is absolute and the address starts with "https://", so neither can name a program of
// the current folder.
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "platform/opener.hpp"
#include "platform/windows/wide.hpp"

namespace quiravel {
namespace {

bool shell_open(const wchar_t* what) {
  const auto r = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", what, nullptr, nullptr, SW_SHOWNORMAL));
  return r > 32;  // the documented success test
}

}  // namespace

bool SystemOpener::open_path(const std::filesystem::path& path) {
  if (!is_openable_path(path)) return false;
  return shell_open(path.c_str());
}

bool SystemOpener::open_web_address(std::string_view url) {
  if (!is_openable_web_address(url)) return false;
  const auto wide = win::widen(url);
  return wide && shell_open(wide->c_str());
}

void open_in_explorer(const std::filesystem::path& path) { (void)SystemOpener().open_path(path); }

}  // namespace quiravel
