#include "remote/remote_auth.h"

#include <QRandomGenerator>

#include <array>
#include <cstdint>

namespace rv {

RemoteClock steadyRemoteClock() {
  return [] {
    return std::chrono::duration_cast<RemoteTime>(std::chrono::steady_clock::now().time_since_epoch());
  };
}

QString makeRemoteToken() {
  std::array<quint32, 4> words{};
  QRandomGenerator::system()->fillRange(words.data(), words.size());
  QByteArray bytes(reinterpret_cast<const char*>(words.data()), sizeof(words));
  return QString::fromLatin1(bytes.toHex());
}

bool sameSecret(const QString& a, const QString& b) {
  // The length is no secret (every PIN has 4 digits, every token 32
  // characters); the characters are compared without stopping early.
  if (a.size() != b.size()) return false;
  char16_t diff = 0;
  for (qsizetype i = 0; i < a.size(); ++i) diff |= a[i].unicode() ^ b[i].unicode();
  return diff == 0;
}

RemoteAuth::RemoteAuth(QString pin, std::function<QString()> makeToken)
    : pin_(std::move(pin)), makeToken_(std::move(makeToken)) {}

SignInOutcome RemoteAuth::check(const SignInAttempt& attempt, RemoteTime now) {
  std::lock_guard lock(mutex_);

  auto found = wrongPins_.find(attempt.address);
  if (found != wrongPins_.end()) {
    auto& times = found->second;
    while (!times.empty() && now - times.front() >= kWrongPinWindow) times.pop_front();
    if (times.empty()) {
      wrongPins_.erase(found);
      found = wrongPins_.end();
    } else if (static_cast<int>(times.size()) > kWrongPinsAllowed) {
      // Neither the PIN nor a token is looked at while the address is locked.
      const auto left = std::max(RemoteTime(0), kWrongPinWindow - (now - times.front()));
      const int seconds = static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(left).count()) + 1;
      return {SignInOutcome::Kind::Locked, {}, seconds};
    }
  }

  if (attempt.token) {
    // Every held token is compared, so the time taken says nothing of which
    // one (if any) matched.
    bool matched = false;
    for (const QString& held : tokens_) matched |= sameSecret(*attempt.token, held);
    if (matched) return {SignInOutcome::Kind::SignedIn, *attempt.token};
  }

  if (attempt.pin) {
    if (sameSecret(*attempt.pin, pin_)) {
      if (found != wrongPins_.end()) wrongPins_.erase(found);
      QString token = makeToken_();
      if (static_cast<int>(tokenOrder_.size()) >= kTokensKept) {
        tokens_.erase(tokenOrder_.front());
        tokenOrder_.pop_front();
      }
      tokenOrder_.push_back(token);
      tokens_.insert(token);
      return {SignInOutcome::Kind::SignedIn, token};
    }
    wrongPins_[attempt.address].push_back(now);
  }
  return {SignInOutcome::Kind::Refused, {}, 0};
}

}  // namespace rv
