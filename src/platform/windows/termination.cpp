// Windows has no termination signals; a console's Ctrl+C, Ctrl+Break and close, log-off and
// shut-down arrive on a handler thread that only sets the flag.
#include "platform/termination.hpp"

#include <windows.h>

#include <atomic>

namespace quiravel {
namespace {

std::atomic<bool> requested{false};

BOOL WINAPI on_console_event(DWORD /*event*/) {
  requested.store(true, std::memory_order_relaxed);
  return TRUE;
}

}  // namespace

void install_termination_handlers() noexcept { (void)SetConsoleCtrlHandler(on_console_event, TRUE); }

bool termination_requested() noexcept { return requested.load(std::memory_order_relaxed); }

}  // namespace quiravel
