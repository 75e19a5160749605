#pragma once
// The remote server's listening socket. Each connection is let in or turned
// away the moment it is accepted: one turned away is closed at once, before a
// socket object is made or a byte of it is read, so a client that opens
// thousands costs little and holds none of the process's file descriptors.

#include <QHostAddress>
#include <QTcpServer>

#include <functional>

namespace rv {

class RemoteListener : public QTcpServer {
 public:
  // Asked for every accepted connection: whether to let it in.
  using Admit = std::function<bool(const QHostAddress& peer)>;

  RemoteListener(Admit admit, QObject* parent);

 protected:
  void incomingConnection(qintptr descriptor) override;

 private:
  const Admit admit_;
};

}  // namespace rv
