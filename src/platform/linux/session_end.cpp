#include "platform/session_end.hpp"

namespace quiravel {

// The session's end arrives as SIGTERM here, which closes the window the usual way.
void watch_session_end(void* /*window*/, std::function<void()> /*save*/) {}

}  // namespace quiravel
