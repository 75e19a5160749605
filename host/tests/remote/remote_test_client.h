#pragma once
// A phone for the remote server's tests: Qt's own WebSocket client on the
// test's thread, keeping every text message it gets. The test pumps the
// event loop while it waits (the server runs on its own thread).

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QTcpServer>
#include <QUrl>
#include <QWebSocket>

#include "event_loop.h"

#include <chrono>
#include <deque>
#include <optional>

namespace rv::testing {

// A port nothing listens on right now.
inline quint16 freePort() {
  QTcpServer probe;
  probe.listen(QHostAddress::AnyIPv4, 0);
  return probe.serverPort();
}

class Phone {
 public:
  explicit Phone(quint16 port, std::optional<QByteArray> origin = std::nullopt) {
    QObject::connect(&socket_, &QWebSocket::textMessageReceived, &socket_,
                     [this](const QString& text) { received_.push_back(text); });
    QObject::connect(&socket_, &QWebSocket::disconnected, &socket_, [this] { disconnected_ = true; });
    QNetworkRequest request(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(port)));
    if (origin) request.setRawHeader("Origin", *origin);
    socket_.open(request);
  }

  // Connected, or refused or dropped during the upgrade.
  bool opened() {
    const auto settled = [&] { return socket_.state() == QAbstractSocket::ConnectedState || disconnected_; };
    pumpUntil(settled, std::chrono::seconds(5));
    return socket_.state() == QAbstractSocket::ConnectedState;
  }

  void send(const QJsonObject& message) {
    socket_.sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
  }

  // Signs in with a PIN and returns the token, or an empty text.
  QString signIn(const QString& pin) {
    send({{"type", "auth"}, {"pin", pin}});
    const auto reply = next();
    return reply && reply->value("type") == "authed" ? reply->value("token").toString() : QString();
  }

  // The next text message, parsed; nothing when none came in time.
  std::optional<QJsonObject> next(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    if (!pumpUntil([&] { return !received_.empty(); }, timeout)) return std::nullopt;
    const QString text = received_.front();
    received_.pop_front();
    return QJsonDocument::fromJson(text.toUtf8()).object();
  }

  bool waitClosed(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    return pumpUntil([&] { return disconnected_; }, timeout);
  }

  bool closed() const { return disconnected_; }
  std::size_t pending() const { return received_.size(); }
  QWebSocket& socket() { return socket_; }

 private:
  QWebSocket socket_;
  std::deque<QString> received_;
  bool disconnected_ = false;
};

}  // namespace rv::testing
