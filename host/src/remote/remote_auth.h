#pragma once
// The sign-in book-keeping of one server run: the PIN, the wrong PINs each
// client address gave within the last minute (and all of them together), and
// the tokens that sign a client in again without the PIN. One lock guards it,
// held for one check.

#include <QString>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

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
// Wrong PINs from every address together within the window; once used up,
// every PIN sign-in waits, so a client with many addresses gets no more
// guesses than this a minute. A real event's phones mistype a few at most.
inline constexpr int kWrongPinBudget = 30;

struct SignInAttempt {
  QString address;
  std::optional<QString> pin;
  std::optional<QString> token;
};

struct SignInOutcome {
  enum class Kind { SignedIn, Refused, Locked };
  // Whether this check began or ended the wait for PIN sign-ins that the
  // budget of wrong PINs across all addresses imposes.
  enum class Pause { Unchanged, Began, Ended };
  Kind kind;
  QString token;       // SignedIn: the token the client holds from now on
  int retryAfter = 0;  // Locked, and Began: whole seconds until a PIN may be tried again
  Pause pause = Pause::Unchanged;
};

class RemoteAuth {
 public:
  RemoteAuth(QString pin, std::function<QString()> makeToken);

  SignInOutcome check(const SignInAttempt& attempt, RemoteTime now);
  // True once, when the wait for PIN sign-ins has run out by `now` (for a
  // timer to say so without waiting for the next attempt).
  bool pauseEnded(RemoteTime now);

 private:
  // Both drop wrong PINs that have left the window; the caller holds the lock.
  void forgetOldWrongPins(RemoteTime now);
  // Seconds until a PIN may be tried again after the budget ran out; 0 when
  // it has not.
  int pinWait(RemoteTime now) const;
  // A pause that has run out, noted once.
  bool noteEnded();

  const QString pin_;
  const std::function<QString()> makeToken_;
  std::mutex mutex_;
  std::map<QString, std::deque<RemoteTime>> wrongPins_;
  // Every wrong PIN in the window, oldest first, with the address it came from.
  std::deque<std::pair<RemoteTime, QString>> allWrongPins_;
  bool paused_ = false;
  std::set<QString> tokens_;
  std::deque<QString> tokenOrder_;
};

// Equal texts, in a time that does not depend on where they differ.
bool sameSecret(const QString& a, const QString& b);

}  // namespace rv
