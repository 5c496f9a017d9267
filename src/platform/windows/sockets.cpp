/*
 * Opens overlapped sockets that child processes do not inherit, turning INVALID_SOCKET into -1;
 * Winsock must already be started.
 */
#include <winsock2.h>

#include "platform/sockets.hpp"

namespace quiravel {

std::intptr_t open_socket_not_inherited(int family, int type, int protocol) noexcept {
  const SOCKET s = WSASocketW(family, type, protocol, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  return s == INVALID_SOCKET ? -1 : static_cast<std::intptr_t>(s);
}

}  // namespace quiravel
