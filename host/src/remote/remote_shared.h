#pragma once
// What one run of the remote server shares between its connections: how it
// reaches the page, the sign-in book-keeping, the count of signed-in clients,
// the clock and the time limits. A new one is made by every start.

#include "remote/remote_auth.h"

#include <QJsonValue>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>

namespace rv {

// Sends a host event to the page; safe from any thread.
using RemoteEmit = std::function<void(const QString& name, const QJsonValue& payload)>;

struct RemoteTiming {
  std::chrono::milliseconds pingInterval{2000};
  // A connection that heard nothing for longer than this ends.
  std::chrono::milliseconds idleLimit{7000};
  // From the upgrade to a good sign-in; also how long a client may take to
  // send the head of its HTTP request.
  std::chrono::milliseconds signInLimit{10000};
};

inline constexpr int kMaxIncomingMessage = 4096;
inline constexpr int kMessagesPerWindow = 20;
inline constexpr std::chrono::seconds kRateWindow{1};

struct RemoteShared {
  RemoteShared(QString pin, std::function<QString()> makeToken, RemoteEmit sendEvent, RemoteClock now, RemoteTiming timing)
      : sendEvent(std::move(sendEvent)), auth(std::move(pin), std::move(makeToken)), now(std::move(now)), timing(timing) {}

  const RemoteEmit sendEvent;
  RemoteAuth auth;
  std::atomic<int> clients{0};
  const RemoteClock now;
  const RemoteTiming timing;
};

}  // namespace rv
