#pragma once
// RemoteSlot, the managed state of remote control: the running remote
// server, if any, under one lock, so that starts, stops and published states
// run one at a time.

#include "app/result.h"
#include "remote/remote_server.h"

#include <QHostAddress>
#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>

namespace rv {

inline constexpr int kLowestRemotePort = 1024;

// How the slot's servers run; the defaults are the program's. Tests bind
// where they like, count time on their own clock and shorten the limits.
struct RemoteOptions {
  QHostAddress address = QHostAddress::AnyIPv4;
  std::function<QString()> makeToken = makeRemoteToken;
  RemoteClock now = steadyRemoteClock();
  RemoteTiming timing;
  RemoteLimits limits;
};

class RemoteSlot {
 public:
  explicit RemoteSlot(RemoteEmit sendEvent, RemoteOptions options = {});
  // Stops a running server.
  ~RemoteSlot();
  RemoteSlot(const RemoteSlot&) = delete;
  RemoteSlot& operator=(const RemoteSlot&) = delete;

  // Replaces any running server with a new one: {port, urls, qr}, or the
  // text of what was wrong (the PIN is checked before the port).
  Result<QJsonObject> start(double port, const QString& pin);
  void stop();
  // Hands the page's published state to the running server; nothing when
  // none runs. `arrived` is the call's place in the order the page made its
  // calls (0: unknown): the commands run on a pool, so two states published
  // close together may get here the wrong way round, and an older one never
  // replaces a newer.
  void publish(const QString& json, std::uint64_t arrived = 0);

 private:
  void stopLocked();

  const RemoteEmit sendEvent_;
  const RemoteOptions options_;
  std::mutex mutex_;
  std::unique_ptr<RemoteServer> server_;
  std::uint64_t lastPublished_ = 0;
};

// The phone page, as carried inside the program.
QByteArray phonePage();

}  // namespace rv
