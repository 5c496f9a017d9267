// Opening through the shell, which hands the path or address to its default program. The
// path is absolute and the address starts with "https://", so neither can name a program of
// the current folder.
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <string>
#include <system_error>
#include <thread>

#include "platform/opener.hpp"
#include "platform/windows/wide.hpp"

namespace quiravel {
namespace {

// The shell may load its extensions (COM objects, which want an apartment) and may take its
// time (a network folder, a slow handler): each opening runs on a short thread of its own, in
// a single-threaded apartment as the shell asks, so the window never waits for it. Whether
// the program then started is not known here; callers do not wait for it either.
bool shell_open(std::wstring what) {
  try {
    std::thread([what = std::move(what)] {
      const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
      (void)ShellExecuteW(nullptr, L"open", what.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
      if (SUCCEEDED(com)) CoUninitialize();
    }).detach();
    return true;
  } catch (const std::system_error&) {
    return false;  // no thread could be started
  }
}

}  // namespace

bool SystemOpener::open_path(const std::filesystem::path& path) {
  if (!is_openable_path(path)) return false;
  return shell_open(path.native());
}

bool SystemOpener::open_web_address(std::string_view url) {
  if (!is_openable_web_address(url)) return false;
  const auto wide = win::widen(url);
  return wide && shell_open(*wide);
}

void open_in_explorer(const std::filesystem::path& path) { (void)SystemOpener().open_path(path); }

}  // namespace quiravel
