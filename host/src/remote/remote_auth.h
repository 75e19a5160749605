#pragma once
// The sign-in book-keeping of one server run: the PIN, the wrong PINs each
// client address gave within the last minute, and the tokens that sign a
// client in again without the PIN. One lock guards it, held for one check.

#include <QString>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>

namespace rv {

// Monotonic time as the remote server counts it; injectable for tests.
using RemoteTime = std::chrono::milliseconds;
using RemoteClock = std::function<RemoteTime()>;

RemoteClock steadyRemoteClock();

// A new token: 16 bytes from the system's secure generator, as 32 lowercase
// hexadecimal characters.
QString makeRemoteToken();

inline constexpr std::chrono::seconds kWrongPinWindow{60};
// More wrong PINs than this within the window lock the address.
inline constexpr int kWrongPinsAllowed = 4;
inline constexpr int kTokensKept = 32;

struct SignInAttempt {
  QString address;
  std::optional<QString> pin;
  std::optional<QString> token;
};

struct SignInOutcome {
  enum class Kind { SignedIn, Refused, Locked };
  Kind kind;
  QString token;       // SignedIn: the token the client holds from now on
  int retryAfter = 0;  // Locked: whole seconds until the address may try again
};

class RemoteAuth {
 public:
  RemoteAuth(QString pin, std::function<QString()> makeToken);

  SignInOutcome check(const SignInAttempt& attempt, RemoteTime now);

 private:
  const QString pin_;
  const std::function<QString()> makeToken_;
  std::mutex mutex_;
  std::map<QString, std::deque<RemoteTime>> wrongPins_;
  std::set<QString> tokens_;
  std::deque<QString> tokenOrder_;
};

// Equal texts, in a time that does not depend on where they differ.
bool sameSecret(const QString& a, const QString& b);

}  // namespace rv
