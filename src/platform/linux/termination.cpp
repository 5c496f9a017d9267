/*
 * Turns three signals into one flag, which the handler sets and termination_requested reads.
 * Nothing clears it, so a request stays pending once made.
 */
#include "platform/termination.hpp"

#include <signal.h>

#include <atomic>

namespace quiravel {
namespace {

std::atomic<bool> requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set from a signal handler");

extern "C" void on_termination_signal(int /*signal*/) { requested.store(true, std::memory_order_relaxed); }

}  // namespace

void install_termination_handlers() noexcept {
  struct sigaction action {};
  action.sa_handler = on_termination_signal;
  sigemptyset(&action.sa_mask);
  // System calls that can be restarted resume after the handler instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) (void)sigaction(sig, &action, nullptr);
}

bool termination_requested() noexcept { return requested.load(std::memory_order_relaxed); }

}  // namespace quiravel
