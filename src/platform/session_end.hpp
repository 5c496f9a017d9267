#pragma once
// The end of the user's session (log-off, shut-down, a restart for an update). Windows tells
// the program's window and ends the process soon after the window answered, without closing
// it the usual way; Linux sends SIGTERM instead (see termination.hpp).

#include <functional>

namespace quiravel {

// Watches the native window `window` (an HWND on Windows) for the end of the session: `save`
// runs on the window's thread when the system asks whether the session may end and again when
// it ends; the process then ends with code 0. Call once, on the window's thread, with the
// window open. Does nothing where the session's end does not come through the window.
void watch_session_end(void* window, std::function<void()> save);

}  // namespace quiravel
