#pragma once
// A request to end the program from outside (SIGTERM, SIGINT, SIGHUP). The handler only sets
// a flag; the window's event loop polls it and closes the window the normal way, so the final
// save runs on the UI thread and nothing ends the process from inside a signal handler.

namespace quiravel {

// Installs the handlers; call once, early, before any thread starts.
void install_termination_handlers() noexcept;

// Whether such a signal arrived.
bool termination_requested() noexcept;

}  // namespace quiravel
