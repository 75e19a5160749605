/*
 * Drives one client socket. Before sign-in, every text message is read as an auth message and
 * checked by the shared RemoteAuth, and a single-shot timer drops clients that do not sign in
 * within the limit. After sign-in, text messages pass a per-connection rate window and a command
 * check before going to the page, while pongs and any received frame refresh the idle clock. The
 * shared signed-in count goes up on sign-in and down once in end, which also releases a held flash
 * or fog.
 */
#include "remote/remote_connection.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QWebSocket>

#include "remote/remote_command.h"

namespace rv {

namespace {

const QString kRefused = QStringLiteral("That PIN is not right.");
// "Try again later": the server holds as many signed-in clients as it takes.
constexpr auto kTryAgainLater = static_cast<QWebSocketProtocol::CloseCode>(1013);

QString messageText(const QJsonObject& message) {
  return QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

}  // namespace

RemoteConnection::RemoteConnection(QWebSocket* socket, RemoteShared& shared, QObject* parent)
    : QObject(parent), socket_(socket), shared_(shared), address_(socket->peerAddress().toString()) {
  // As a child, the socket is deleted together with this object.
  socket_->setParent(this);
  connect(socket_, &QWebSocket::textMessageReceived, this, &RemoteConnection::onText);
  // Anything else the client sends only shows it is still there.
  connect(socket_, &QWebSocket::binaryMessageReceived, this, [this] { heard(); });
  connect(socket_, &QWebSocket::pong, this, [this] { heard(); });
  // Every way of losing the socket ends here, so end runs with announce and the server hears of
  // it.
  connect(socket_, &QWebSocket::disconnected, this, [this] { end(); });

  signInTimer_.setSingleShot(true);
  // A client that never signs in is dropped without a word.
  connect(&signInTimer_, &QTimer::timeout, this, [this] {
    if (!signedIn()) socket_->abort();
  });
  signInTimer_.start(shared_.timing.signInLimit);

  pingTimer_.setInterval(shared_.timing.pingInterval);
  connect(&pingTimer_, &QTimer::timeout, this, &RemoteConnection::onPingTick);
}

// end(false) still counts a signed-in client out and releases what it held, but emits nothing
// during destruction.
RemoteConnection::~RemoteConnection() { end(false); }

void RemoteConnection::onText(const QString& text) {
  if (ended_) return;
  if (!signedIn()) {
    signIn(text);
    return;
  }
  heard();
  const RemoteTime now = shared_.now();
  // Fixed window: the first message after the window has passed starts a new one at a count of 1.
  // Within the window, messages past kMessagesPerWindow are dropped silently, but they have
  // already counted as heard.
  if (now - windowStart_ < kRateWindow) {
    if (++windowCount_ > kMessagesPerWindow) return;
  } else {
    windowStart_ = now;
    windowCount_ = 1;
  }
  command(text);
}

void RemoteConnection::signIn(const QString& text) {
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
  // Malformed or non-auth messages get no reply, and the sign-in timer keeps running.
  if (!doc.isObject()) return;
  const QJsonObject message = doc.object();
  if (message.value(QLatin1String("type")) != QLatin1String("auth")) return;

  SignInAttempt attempt{address_, std::nullopt, std::nullopt};
  const QJsonValue pin = message.value(QLatin1String("pin"));
  const QJsonValue token = message.value(QLatin1String("token"));
  // A pin or token that is not a string is treated as absent.
  if (pin.isString()) attempt.pin = pin.toString();
  if (token.isString()) attempt.token = token.toString();

  // Clients signing in together can pass the limit that the listener checks
  // at accept; the one past it is turned away before any PIN is looked at.
  if (shared_.clients.load() >= shared_.limits.signedIn) {
    close(kTryAgainLater);
    return;
  }
  const SignInOutcome outcome = shared_.auth.check(attempt, shared_.now());
  if (outcome.pause != SignInOutcome::Pause::Unchanged) {
    const bool waiting = outcome.pause == SignInOutcome::Pause::Began;
    // retryAfter goes out only when the pause began; an ended pause reports 0.
    emit pinPause(waiting, waiting ? outcome.retryAfter : 0);
  }
  switch (outcome.kind) {
    case SignInOutcome::Kind::Refused:
      // A wrong PIN leaves the socket open, so the client may try again until it is locked out or
      // the sign-in timer fires.
      socket_->sendTextMessage(messageText({{"type", "denied"}, {"message", kRefused}}));
      return;
    case SignInOutcome::Kind::Locked:
      socket_->sendTextMessage(messageText(
          {{"type", "denied"},
           {"message", QStringLiteral("Too many wrong PINs. Try again in %1 seconds.").arg(outcome.retryAfter)},
           {"retryAfter", outcome.retryAfter}}));
      // The denied message is queued first, so it is sent before the close frame.
      close(QWebSocketProtocol::CloseCodePolicyViolated);
      return;
    case SignInOutcome::Kind::SignedIn: break;
  }

  signInTimer_.stop();
  token_ = outcome.token;
  socket_->sendTextMessage(messageText({{"type", "authed"}, {"token", *token_}}));
  // fetch_add returns the old value, so 0 clients before gives a count of 1.
  const int count = shared_.clients.fetch_add(1) + 1;
  shared_.sendEvent(QStringLiteral("remote-clients"), QJsonObject{{"count", count}});
  emit signedInNow(this);

  const RemoteTime now = shared_.now();
  lastHeard_ = now;
  windowStart_ = now;
  // The rate window restarts at 0, so the first command afterwards counts as 1.
  windowCount_ = 0;
  pingTimer_.start();
  // The first ping goes out now instead of one interval later; lastHeard_ was just set, so this
  // tick cannot close the connection.
  onPingTick();
}

void RemoteConnection::command(const QString& text) {
  const auto checked = readRemoteCommand(text.toUtf8());
  if (!checked) return;
  const QString cmd = checked->value(QLatin1String("cmd")).toString();
  // The last on or off seen is kept, so end can switch off a flash or fog this client left on;
  // haze is not tracked.
  if (cmd == QLatin1String("flash")) flashHeld_ = checked->value(QLatin1String("on")).toBool();
  if (cmd == QLatin1String("fog")) fogHeld_ = checked->value(QLatin1String("on")).toBool();
  shared_.sendEvent(QStringLiteral("remote-cmd"), *checked);
}

void RemoteConnection::sendState(const QString& message) {
  if (ended_ || !signedIn()) return;
  socket_->sendTextMessage(message);
}

void RemoteConnection::onPingTick() {
  if (ended_) return;
  // More than idleLimit since the last text, binary frame or pong closes the connection with Going
  // Away.
  if (shared_.now() - lastHeard_ > shared_.timing.idleLimit) {
    close(QWebSocketProtocol::CloseCodeGoingAway);
    return;
  }
  socket_->ping();
}

void RemoteConnection::heard() { lastHeard_ = shared_.now(); }

void RemoteConnection::shutDown() {
  // end runs first, so the release, the count and ended go out before the close, whatever state
  // the socket is in.
  end();
  close(QWebSocketProtocol::CloseCodeGoingAway);
}

void RemoteConnection::close(QWebSocketProtocol::CloseCode code) {
  signInTimer_.stop();
  pingTimer_.stop();
  // With the socket already unconnected there is nothing to close, so the connection is ended
  // here.
  if (socket_->state() == QAbstractSocket::UnconnectedState) {
    end();
    return;
  }
  // Writes the close frame after anything already queued, then closes the
  // socket, so a last "denied" still reaches the client.
  socket_->close(code);
}

void RemoteConnection::end(bool announce) {
  if (ended_) return;
  ended_ = true;
  signInTimer_.stop();
  pingTimer_.stop();
  // Only signed-in clients were counted in, so only they are counted out; fetch_sub returns the
  // old value, so 3 becomes 2.
  if (signedIn()) {
    const int count = shared_.clients.fetch_sub(1) - 1;
    if (flashHeld_) shared_.sendEvent(QStringLiteral("remote-cmd"), QJsonObject{{"cmd", "flash"}, {"on", false}});
    if (fogHeld_) shared_.sendEvent(QStringLiteral("remote-cmd"), QJsonObject{{"cmd", "fog"}, {"on", false}});
    shared_.sendEvent(QStringLiteral("remote-clients"), QJsonObject{{"count", count}});
  }
  if (announce) emit ended(this);
}

}  // namespace rv
