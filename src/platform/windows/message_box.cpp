/*
 * Reports an error on stderr first, then in a modal box if the desktop can show one.
 */
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/message_box.hpp"
#include "platform/windows/environment.hpp"
#include "platform/windows/wide.hpp"

namespace quiravel {

void show_message_box(std::string_view text) {
  const std::string line = "Quiravel: " + std::string(text) + "\n";
  (void)std::fwrite(line.data(), 1, line.size(), stderr);
  (void)std::fflush(stderr);
  if (!win::desktop_can_show_windows()) return;
  // Text that is not valid UTF-8 shows as "?" in the box; stderr got its bytes unchanged.
  const auto wide = win::widen(text);
  (void)MessageBoxW(nullptr, wide ? wide->c_str() : L"?", L"Quiravel", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace quiravel
