#pragma once
// Network sockets of the program. A child process (a browser, a file dialog) started while a
// connection is open must not inherit it.

#include <cstdint>

namespace quiravel {

// A socket as socket(2) makes it, closed on exec from the start (no moment in which a child
// started by another thread could inherit it); -1 when none can be made. Wide enough for a
// Windows socket handle.
std::intptr_t open_socket_not_inherited(int family, int type, int protocol) noexcept;

}  // namespace quiravel
