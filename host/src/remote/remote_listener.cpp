/*
 * Lets each accepted connection in or refuses it immediately; a refused descriptor is closed
 * before any socket object exists, and an admitted one is queued as a pending child socket.
 */
#include "remote/remote_listener.h"

#include "platform/accepted_socket.h"

#include <QTcpSocket>

namespace rv {

RemoteListener::RemoteListener(Admit admit, QObject* parent) : QTcpServer(parent), admit_(std::move(admit)) {}

void RemoteListener::incomingConnection(qintptr descriptor) {
  const auto peer = acceptedPeer(descriptor);
  if (!peer || !admit_(*peer)) {
    refuseAccepted(descriptor);
    return;
  }
  // As QTcpServer itself does for a connection it takes.
  auto* socket = new QTcpSocket(this);
  // If the socket cannot take the descriptor, the socket is deleted and the descriptor refused.
  if (!socket->setSocketDescriptor(descriptor)) {
    delete socket;
    refuseAccepted(descriptor);
    return;
  }
  addPendingConnection(socket);
}

}  // namespace rv
