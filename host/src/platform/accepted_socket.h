#pragma once
// A connection as the system hands it over from accept(), before any socket
// object wraps it: whom it is from, and closing it at once.

#include <QHostAddress>
#include <QtGlobal>

#include <optional>

namespace rv {

// The peer's address, or nothing when the system cannot say (the peer has
// already gone).
std::optional<QHostAddress> acceptedPeer(qintptr descriptor);

// Closes the connection at once with a reset, so nothing of it lingers here
// (no closing handshake, no waiting state).
void refuseAccepted(qintptr descriptor);

}  // namespace rv
