/*
 * Sets SOCK_CLOEXEC within the creating call, so no separate fcntl step is needed.
 */
#include <sys/socket.h>

#include "platform/sockets.hpp"

namespace quiravel {

std::intptr_t open_socket_not_inherited(int family, int type, int protocol) noexcept {
  return ::socket(family, type | SOCK_CLOEXEC, protocol);
}

}  // namespace quiravel
