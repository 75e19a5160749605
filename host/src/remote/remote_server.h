#pragma once
// The remote server of one run: a listener on its own thread that serves the
// phone page at "/" and hands WebSocket upgrades at "/ws" to connections,
// and passes the page's published state to every signed-in client.
//
// Every socket lives on the server's thread, so a slow or stalled phone
// holds up nothing but its own connection: the window thread and the beat
// never wait on the network. Calls here come from the command workers and
// only post work to that thread, except start and stop, which wait for it.

#include "app/result.h"
#include "remote/remote_shared.h"

#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <chrono>
#include <memory>

class QThread;

namespace rv {

class RemoteServerCore;

struct RemoteServerConfig {
  QString pin;
  QHostAddress address = QHostAddress::AnyIPv4;
  quint16 port = 0;  // 0: any free port (tests)
  RemoteEmit sendEvent;
  QByteArray page;   // the body served at "/"
  std::function<QString()> makeToken = makeRemoteToken;
  RemoteClock now = steadyRemoteClock();
  RemoteTiming timing;
  RemoteLimits limits;
};

class RemoteServer {
 public:
  // Listening, or the system's reason the socket could not be opened.
  static Result<std::unique_ptr<RemoteServer>> start(RemoteServerConfig config);

  // Stops (waiting as stop() does) if still running.
  ~RemoteServer();
  RemoteServer(const RemoteServer&) = delete;
  RemoteServer& operator=(const RemoteServer&) = delete;

  quint16 port() const { return port_; }

  // The page's published state, as it gave it; a text that is not JSON goes
  // to clients as null. Returns at once.
  void publish(const QString& json);

  // Ends every connection (each lets go of what it held) and the listener,
  // and waits up to `wait` for the server's thread to end. After that the
  // thread is abandoned to finish on its own. Returns whether it ended.
  bool stop(std::chrono::milliseconds wait = std::chrono::seconds(3));

 private:
  RemoteServer();

  std::unique_ptr<QThread> thread_;
  RemoteServerCore* core_ = nullptr;  // lives on thread_, deleted there
  quint16 port_ = 0;
  bool stopped_ = false;
};

// The "state" message every client gets for a published text.
QString stateMessageFor(const QString& json);

}  // namespace rv
