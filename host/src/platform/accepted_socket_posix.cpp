/*
 * On POSIX, looks up the peer of an accepted descriptor and closes it with a reset.
 */
#include "platform/accepted_socket.h"

#include <sys/socket.h>
#include <unistd.h>

namespace rv {

std::optional<QHostAddress> acceptedPeer(qintptr descriptor) {
  sockaddr_storage peer{};
  socklen_t size = sizeof(peer);
  if (::getpeername(static_cast<int>(descriptor), reinterpret_cast<sockaddr*>(&peer), &size) != 0) return std::nullopt;
  QHostAddress address(reinterpret_cast<const sockaddr*>(&peer));
  if (address.isNull()) return std::nullopt;
  return address;
}

void refuseAccepted(qintptr descriptor) {
  const int fd = static_cast<int>(descriptor);
  // Linger on with a timeout of zero makes close send a reset instead of the normal closing
  // handshake.
  const linger reset{1, 0};
  // A failure here only means the close is an ordinary one.
  (void)::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
  ::close(fd);
}

}  // namespace rv
