#pragma once
// What one run of the remote server shares between its connections: how it
// reaches the page, the sign-in book-keeping, the count of signed-in clients,
// the clock, the time limits and the connection limits. A new one is made by
// every start.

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

// How many connections one run holds at once; a connection past them is
// closed as it is accepted. A real event has a few to a dozen phones.
// A phone's browser opens the page and the WebSocket, perhaps a spare, at once.
inline constexpr int kSigningInPerAddress = 4;
// A dozen phones arriving together, each with a spare, and room for more.
inline constexpr int kSigningInTotal = 32;
// A dozen phones and a Stream Deck or two, with room to spare.
inline constexpr int kSignedInMost = 16;

struct RemoteLimits {
  int signingInPerAddress = kSigningInPerAddress;
  int signingInTotal = kSigningInTotal;
  int signedIn = kSignedInMost;
};

inline constexpr int kMaxIncomingMessage = 4096;
inline constexpr int kMessagesPerWindow = 20;
inline constexpr std::chrono::seconds kRateWindow{1};

struct RemoteShared {
  RemoteShared(QString pin, std::function<QString()> makeToken, RemoteEmit sendEvent, RemoteClock now, RemoteTiming timing,
               RemoteLimits limits)
      : sendEvent(std::move(sendEvent)),
        auth(std::move(pin), std::move(makeToken)),
        now(std::move(now)),
        timing(timing),
        limits(limits) {}

  const RemoteEmit sendEvent;
  RemoteAuth auth;
  std::atomic<int> clients{0};
  const RemoteClock now;
  const RemoteTiming timing;
  const RemoteLimits limits;
};

}  // namespace rv
