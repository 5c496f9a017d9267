// Windows has no termination signals; a console's Ctrl+C, Ctrl+Break and close, log-off and
// shut-down arrive on a handler thread that sets the flag. The program is a windowed one, so
// this matters only when it was given a console (started from one and attached, or a test).
#include "platform/termination.hpp"

#include <windows.h>

#include <atomic>

namespace quiravel {
namespace {

std::atomic<bool> requested{false};

BOOL WINAPI on_console_event(DWORD event) {
  requested.store(true, std::memory_order_relaxed);
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    // The system ends the process as soon as this returns: wait here while the window's loop
    // sees the flag, saves and ends the process itself (the system allows about 5 s).
    Sleep(4500);
  }
  return TRUE;
}

}  // namespace

void install_termination_handlers() noexcept { (void)SetConsoleCtrlHandler(on_console_event, TRUE); }

bool termination_requested() noexcept { return requested.load(std::memory_order_relaxed); }

}  // namespace quiravel
