#include "remote/remote_server.h"

#include "app/json_text.h"
#include "remote/remote_connection.h"
#include "remote/remote_http.h"
#include "remote/remote_listener.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <future>

namespace rv {

namespace {

// How long a stop lets closing sockets send what they still hold (the close
// frames) before the thread ends and drops them.
constexpr std::chrono::milliseconds kFlushGrace{500};
constexpr std::chrono::milliseconds kFlushPoll{10};

}  // namespace

// Everything of one run that lives on the server's thread.
class RemoteServerCore : public QObject {
 public:
  explicit RemoteServerCore(RemoteServerConfig config)
      : shared_(std::move(config.pin), std::move(config.makeToken), std::move(config.sendEvent), std::move(config.now),
                config.timing, config.limits),
        page_(std::move(config.page)),
        address_(config.address),
        requestedPort_(config.port),
        listener_(new RemoteListener([this](const QHostAddress& peer) { return admit(peer); }, this)),
        upgrader_(new QWebSocketServer(QStringLiteral("Ravelle DMX"), QWebSocketServer::NonSecureMode, this)) {
    connect(listener_, &QTcpServer::newConnection, this, &RemoteServerCore::acceptAll);
    connect(upgrader_, &QWebSocketServer::newConnection, this, &RemoteServerCore::adoptUpgraded);
    pinPauseTimer_.setSingleShot(true);
    connect(&pinPauseTimer_, &QTimer::timeout, this, [this] {
      if (shared_.auth.pauseEnded(shared_.now())) {
        tellPinPause(false, 0);
      } else {
        pinPauseTimer_.start(std::chrono::seconds(1));
      }
    });
  }

  ~RemoteServerCore() override {
    // Connections (also those ended and waiting to be deleted) go before the
    // listener, which owns the sockets under them.
    for (RemoteConnection* connection : findChildren<RemoteConnection*>(Qt::FindDirectChildrenOnly)) {
      connection->disconnect(this);
      delete connection;
    }
  }

  // Empty when listening, else the system's reason.
  QString listen() {
    if (listener_->listen(address_, requestedPort_)) return {};
    return listener_->errorString();
  }

  quint16 port() const { return listener_->serverPort(); }

  void publish(const QString& message) {
    stateMessage_ = message;
    for (RemoteConnection* connection : std::as_const(connections_)) connection->sendState(message);
  }

  // Called once the run is over and the thread may end.
  void setOnStopped(std::function<void()> onStopped) { onStopped_ = std::move(onStopped); }

  // Ends every connection and the listener; the run is over once the
  // closing sockets have had their moment.
  void shutDown() {
    stopping_ = true;
    listener_->close();
    for (QTcpSocket* socket : QSet<QTcpSocket*>(heads_)) socket->abort();
    for (RemoteConnection* connection : QList<RemoteConnection*>(connections_)) connection->shutDown();
    QElapsedTimer waited;
    waited.start();
    auto* poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [this, poll, waited] {
      if (socketsClosing() && waited.elapsed() < kFlushGrace.count()) return;
      poll->stop();
      if (onStopped_) onStopped_();
    });
    poll->start(kFlushPoll);
  }

 private:
  // Whether a connection just accepted from `peer` is let in: not past the
  // signed-in clients, nor past the connections still signing in, from that
  // address or in all. Counted afresh each time (a few dozen at most), so no
  // count can drift and shut an address out for good.
  bool admit(const QHostAddress& peer) const {
    if (stopping_) return false;
    const RemoteLimits& limits = shared_.limits;
    if (shared_.clients.load() >= limits.signedIn) return false;
    const QString address = peer.toString();
    int total = 0;
    int here = 0;
    const auto count = [&](const QString& from) {
      ++total;
      if (from == address) ++here;
    };
    for (const QTcpSocket* socket : heads_) count(socket->peerAddress().toString());
    for (const QTcpSocket* socket : answering_) count(socket->peerAddress().toString());
    for (const RemoteConnection* connection : connections_) {
      if (connection->signingIn()) count(connection->address());
    }
    return total < limits.signingInTotal && here < limits.signingInPerAddress;
  }

  // The wait for PIN sign-ins past the budget of wrong PINs began or ended.
  void tellPinPause(bool waiting, int retryAfter) {
    QJsonObject payload{{QStringLiteral("waiting"), waiting}};
    if (waiting) {
      payload.insert(QStringLiteral("retryAfter"), retryAfter);
      pinPauseTimer_.start(std::chrono::seconds(retryAfter));
    } else {
      pinPauseTimer_.stop();
    }
    shared_.sendEvent(QStringLiteral("remote-pins"), payload);
  }

  void acceptAll() {
    while (QTcpSocket* socket = listener_->nextPendingConnection()) {
      if (stopping_) {
        socket->abort();
        continue;
      }
      // Without it a state that follows a ping can wait for the phone's
      // delayed acknowledgement (up to 40 ms on Linux) before it is sent.
      socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
      heads_.insert(socket);
      connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readHead(socket); });
      connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        heads_.remove(socket);
        answering_.remove(socket);
        socket->deleteLater();
      });
      // A client that never finishes its request is dropped.
      auto* limit = new QTimer(socket);
      limit->setObjectName(QStringLiteral("head limit"));
      limit->setSingleShot(true);
      connect(limit, &QTimer::timeout, socket, &QTcpSocket::abort);
      limit->start(shared_.timing.signInLimit);
      if (socket->bytesAvailable() > 0) readHead(socket);
    }
  }

  void readHead(QTcpSocket* socket) {
    if (!heads_.contains(socket)) return;
    // Peeked, not read: a WebSocket upgrade is handed over with its request
    // still unread, for the WebSocket server to read it again.
    const HeadRead read = readRequestHead(socket->peek(kRequestHeadLimit + 1));
    switch (read.status) {
      case HeadRead::Status::Incomplete: return;
      case HeadRead::Status::TooLarge: answer(socket, errorResponse(Route::HeadTooLarge)); return;
      case HeadRead::Status::Malformed: answer(socket, errorResponse(Route::BadRequest)); return;
      case HeadRead::Status::Complete: break;
    }
    const Route route = routeRequest(read.head);
    switch (route) {
      case Route::Page: answer(socket, pageResponse(page_)); return;
      case Route::WebSocket: handOver(socket); return;
      default: answer(socket, errorResponse(route)); return;
    }
  }

  // One answer per connection, then it closes once the answer is sent.
  void answer(QTcpSocket* socket, const QByteArray& response) {
    heads_.remove(socket);
    answering_.insert(socket);
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    socket->readAll();
    socket->write(response);
    socket->disconnectFromHost();
  }

  void handOver(QTcpSocket* socket) {
    heads_.remove(socket);
    socket->disconnect(this);
    delete socket->findChild<QTimer*>(QStringLiteral("head limit"));
    upgrader_->handleConnection(socket);
  }

  void adoptUpgraded() {
    while (QWebSocket* socket = upgrader_->nextPendingConnection()) {
      if (stopping_) {
        socket->abort();
        socket->deleteLater();
        continue;
      }
      // Set before control returns to the event loop, so before the first
      // frame is read.
      socket->setMaxAllowedIncomingFrameSize(kMaxIncomingMessage);
      socket->setMaxAllowedIncomingMessageSize(kMaxIncomingMessage);
      auto* connection = new RemoteConnection(socket, shared_, this);
      connections_.append(connection);
      connect(connection, &RemoteConnection::signedInNow, this, [this](RemoteConnection* c) {
        if (!stateMessage_.isEmpty()) c->sendState(stateMessage_);
      });
      connect(connection, &RemoteConnection::pinPause, this, &RemoteServerCore::tellPinPause);
      connect(connection, &RemoteConnection::ended, this, [this](RemoteConnection* c) {
        connections_.removeOne(c);
        c->deleteLater();
      });
    }
  }

  bool socketsClosing() const {
    const auto sockets = listener_->findChildren<QTcpSocket*>(Qt::FindDirectChildrenOnly);
    return std::any_of(sockets.begin(), sockets.end(),
                       [](const QTcpSocket* s) { return s->state() != QAbstractSocket::UnconnectedState; });
  }

  RemoteShared shared_;
  const QByteArray page_;
  const QHostAddress address_;
  const quint16 requestedPort_;
  RemoteListener* listener_;
  QWebSocketServer* upgrader_;
  QSet<QTcpSocket*> heads_;
  // Answered, and closing once the answer is sent.
  QSet<QTcpSocket*> answering_;
  QTimer pinPauseTimer_;
  QList<RemoteConnection*> connections_;
  QString stateMessage_;
  bool stopping_ = false;
  std::function<void()> onStopped_;
};

QString stateMessageFor(const QString& json) {
  const QJsonValue state = fromJsonText(json).value_or(QJsonValue(QJsonValue::Null));
  return QString::fromUtf8(
      QJsonDocument(QJsonObject{{QStringLiteral("type"), QStringLiteral("state")}, {QStringLiteral("state"), state}})
          .toJson(QJsonDocument::Compact));
}

RemoteServer::RemoteServer() = default;

Result<std::unique_ptr<RemoteServer>> RemoteServer::start(RemoteServerConfig config) {
  std::unique_ptr<RemoteServer> server(new RemoteServer());
  struct Started {
    QString error;
    quint16 port = 0;
    RemoteServerCore* core = nullptr;
  };
  // Shared, so the thread may still be inside set_value() when this returns.
  auto started = std::make_shared<std::promise<Started>>();
  auto startedFuture = started->get_future();

  // The core is made, runs and is destroyed on the thread, so every socket
  // and timer of the run lives and dies there.
  server->thread_.reset(QThread::create([config = std::move(config), started]() mutable {
    RemoteServerCore core(std::move(config));
    const QString error = core.listen();
    if (!error.isEmpty()) {
      started->set_value({error});
      return;
    }
    QEventLoop loop;
    core.setOnStopped([&loop] { loop.quit(); });
    started->set_value({{}, core.port(), &core});
    loop.exec();
  }));
  server->thread_->setObjectName(QStringLiteral("remote"));
  server->thread_->start();

  const Started result = startedFuture.get();
  if (!result.error.isEmpty()) {
    server->thread_->wait();
    server->stopped_ = true;
    return Result<std::unique_ptr<RemoteServer>>::fail(result.error);
  }
  server->core_ = result.core;
  server->port_ = result.port;
  return Result<std::unique_ptr<RemoteServer>>::ok(std::move(server));
}

RemoteServer::~RemoteServer() { stop(); }

void RemoteServer::publish(const QString& json) {
  if (stopped_) return;
  RemoteServerCore* core = core_;
  // Built once here, on the caller's thread, and sent as it is to every
  // client.
  QMetaObject::invokeMethod(core, [core, message = stateMessageFor(json)] { core->publish(message); },
                            Qt::QueuedConnection);
}

bool RemoteServer::stop(std::chrono::milliseconds wait) {
  if (stopped_) return true;
  stopped_ = true;
  RemoteServerCore* core = core_;
  QMetaObject::invokeMethod(
      core, [core] { core->shutDown(); }, Qt::QueuedConnection);
  if (thread_->wait(QDeadlineTimer(wait.count()))) return true;
  // A thread that would not end is left to finish by itself; destroying a
  // running QThread would end the program.
  (void)thread_.release();
  return false;
}

}  // namespace rv
