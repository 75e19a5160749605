/*
 * Checks a start's PIN and port, then, under the mutex, stops any running server and starts a new
 * one built from the options and the bundled phone page. It answers with the port, the URL and its
 * QR code. Stops and publishes take the same mutex, so none of them runs alongside a start, and
 * publish drops any state older than the newest it has recorded.
 */
#include "remote/remote_slot.h"

#include "remote/local_address.h"
#include "remote/remote_qr.h"

#include <QFile>
#include <QJsonArray>

#include <algorithm>

namespace rv {

namespace {

// Exactly four ASCII digits: "0123" passes, while "123" and "12a4" fail.
bool isPin(const QString& pin) {
  return pin.size() == 4 &&
         std::all_of(pin.begin(), pin.end(), [](QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; });
}

}  // namespace

// Empty when the resource cannot be opened; the server is still started with that empty body.
QByteArray phonePage() {
  QFile file(QStringLiteral(":/phone/index.html"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

RemoteSlot::RemoteSlot(RemoteEmit sendEvent, RemoteOptions options)
    : sendEvent_(std::move(sendEvent)), options_(std::move(options)) {}

RemoteSlot::~RemoteSlot() { stop(); }

Result<QJsonObject> RemoteSlot::start(double port, const QString& pin) {
  if (!isPin(pin)) return Result<QJsonObject>::fail(QStringLiteral("the PIN must be 4 digits"));
  // The checks run on the double before the cast, so 65535.5 fails the upper check, while 1024.7
  // passes and is truncated to 1024.
  if (port < kLowestRemotePort) return Result<QJsonObject>::fail(QStringLiteral("the port must be 1024 or higher"));
  if (port > 65535) return Result<QJsonObject>::fail(QStringLiteral("the port must be 65535 or lower"));

  std::lock_guard lock(mutex_);
  // The old server is stopped before the new one listens.
  stopLocked();

  RemoteServerConfig config;
  config.pin = pin;
  config.address = options_.address;
  config.port = static_cast<quint16>(port);
  config.sendEvent = sendEvent_;
  config.page = phonePage();
  config.makeToken = options_.makeToken;
  config.now = options_.now;
  config.timing = options_.timing;
  config.limits = options_.limits;
  auto started = RemoteServer::start(std::move(config));
  if (!started.isOk()) {
    return Result<QJsonObject>::fail(QStringLiteral("port %1: %2").arg(static_cast<int>(port)).arg(started.error()));
  }
  server_ = std::move(started.value());

  // The URL uses the local network address rather than the bound address, and the same text is
  // drawn into the QR code.
  const QString url = QStringLiteral("http://%1:%2").arg(localNetworkAddress()).arg(server_->port());
  return Result<QJsonObject>::ok(QJsonObject{
      {QStringLiteral("port"), server_->port()},
      {QStringLiteral("urls"), QJsonArray{url}},
      {QStringLiteral("qr"), qrSvg(url)},
  });
}

void RemoteSlot::stop() {
  std::lock_guard lock(mutex_);
  stopLocked();
}

void RemoteSlot::publish(const QString& json, std::uint64_t arrived) {
  std::lock_guard lock(mutex_);
  // With 5 recorded, a later call with 3 is dropped, while another 5 still goes through; 0 skips
  // ordering and leaves the record unchanged.
  if (arrived != 0) {
    if (arrived < lastPublished_) return;
    lastPublished_ = arrived;
  }
  if (server_) server_->publish(json);
}

void RemoteSlot::stopLocked() {
  if (!server_) return;
  // Tokens and wrong-PIN records go with the old run: after a restart every
  // client signs in with the PIN again.
  server_->stop();
  server_.reset();
}

}  // namespace rv
