#include "remote/local_address.h"

#include <QHostAddress>
#include <QUdpSocket>

namespace rv {

namespace {

// An address from the range kept for documentation: connecting a UDP socket
// to it only asks the system for a route, and no packet leaves.
const QHostAddress kProbe(QStringLiteral("192.0.2.1"));
constexpr quint16 kProbePort = 80;

bool usable(const QHostAddress& address) {
  if (address.isNull()) return false;
  if (address.protocol() == QAbstractSocket::IPv6Protocol) return address != QHostAddress::AnyIPv6;
  return address != QHostAddress::AnyIPv4 && !address.isLoopback();
}

}  // namespace

QString localNetworkAddress() {
  QUdpSocket socket;
  QHostAddress found;
  if (socket.bind(QHostAddress::AnyIPv4, 0)) {
    socket.connectToHost(kProbe, kProbePort);
    if (socket.waitForConnected(1000)) found = socket.localAddress();
  }
  socket.close();
  return usable(found) ? found.toString() : QStringLiteral("127.0.0.1");
}

}  // namespace rv
