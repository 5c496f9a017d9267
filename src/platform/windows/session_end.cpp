// The window's procedure is wrapped: WM_QUERYENDSESSION and WM_ENDSESSION reach the program
// before the window's own procedure (GLFW's, which does nothing with them). After the system
// has sent WM_ENDSESSION it may end the process at any moment, so the program saves and ends
// itself there.
#include "platform/session_end.hpp"

#include <windows.h>

#include <exception>

#include "platform/process_exit.hpp"

namespace quiravel {
namespace {

struct Watch {
  WNDPROC previous = nullptr;
  std::function<void()> save;
};

Watch& watch() {
  static Watch* const kept = new Watch;  // never destroyed: the window may outlive statics
  return *kept;
}

void save_now() noexcept {
  try {
    if (watch().save) watch().save();
  } catch (const std::exception&) {
    // Nothing more can be done this late; the process ends as the system wants.
  }
}

LRESULT CALLBACK on_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_QUERYENDSESSION:
      // Saved already here: a program that takes long over WM_ENDSESSION is ended unsaved.
      save_now();
      return TRUE;
    case WM_ENDSESSION:
      if (wparam != FALSE) {
        save_now();
        end_process(0);
      }
      return 0;
    default:
      return CallWindowProcW(watch().previous, window, message, wparam, lparam);
  }
}

}  // namespace

void watch_session_end(void* window, std::function<void()> save) {
  const auto hwnd = static_cast<HWND>(window);
  if (hwnd == nullptr || watch().previous != nullptr) return;
  watch().save = std::move(save);
  watch().previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&on_message)));
}

}  // namespace quiravel
