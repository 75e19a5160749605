#pragma once
// One WebSocket client of the remote server, on the server's thread: sign-in
// within the time limit, then commands passed to the page, the published
// state passed to the client, pings, the idle limit and the rate window.
// When it ends, a flash or fog it held is let go.

#include "remote/remote_shared.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QWebSocketProtocol>

#include <optional>

class QWebSocket;

namespace rv {

class RemoteConnection : public QObject {
  Q_OBJECT
 public:
  // Takes the socket (already upgraded, limits set) as a child.
  RemoteConnection(QWebSocket* socket, RemoteShared& shared, QObject* parent);
  ~RemoteConnection() override;

  bool signedIn() const { return token_.has_value(); }
  // Not signed in yet, and not ended.
  bool signingIn() const { return !ended_ && !signedIn(); }
  const QString& address() const { return address_; }
  // A new published state ("state" message text); ignored before sign-in.
  void sendState(const QString& message);
  // The server is stopping: end now, with the release, and close.
  void shutDown();

 signals:
  // After the client was told it is signed in and the count went out: the
  // moment to send it the latest published state.
  void signedInNow(RemoteConnection* connection);
  // Once, when the connection has ended and its socket is closed or closing.
  void ended(RemoteConnection* connection);
  // This client's sign-in began the wait for PIN sign-ins (`waiting`, with
  // the seconds it lasts) or found it over.
  void pinPause(bool waiting, int retryAfter);

 private:
  void onText(const QString& text);
  void signIn(const QString& text);
  void command(const QString& text);
  void onPingTick();
  void heard();
  void close(QWebSocketProtocol::CloseCode code);
  // Counts the client out and lets go of what it held; once. `announce`
  // says whether the server hears of it (not from the destructor).
  void end(bool announce = true);

  QWebSocket* socket_;
  RemoteShared& shared_;
  const QString address_;
  std::optional<QString> token_;
  RemoteTime lastHeard_{};
  RemoteTime windowStart_{};
  int windowCount_ = 0;
  bool flashHeld_ = false;
  bool fogHeld_ = false;
  bool ended_ = false;
  QTimer signInTimer_;
  QTimer pingTimer_;
};

}  // namespace rv
