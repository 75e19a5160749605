#include "remote/remote_auth.h"

#include <QRandomGenerator>

#include <algorithm>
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

namespace {

// Whole seconds until a wrong PIN given at `oldest` leaves the window, plus one.
int secondsLeft(RemoteTime oldest, RemoteTime now) {
  const auto left = std::max(RemoteTime(0), kWrongPinWindow - (now - oldest));
  return static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(left).count()) + 1;
}

}  // namespace

void RemoteAuth::forgetOldWrongPins(RemoteTime now) {
  while (!allWrongPins_.empty() && now - allWrongPins_.front().first >= kWrongPinWindow) {
    // The address's own list is looked at too, so one that never comes back
    // is not kept for ever.
    const auto found = wrongPins_.find(allWrongPins_.front().second);
    if (found != wrongPins_.end()) {
      auto& times = found->second;
      while (!times.empty() && now - times.front() >= kWrongPinWindow) times.pop_front();
      if (times.empty()) wrongPins_.erase(found);
    }
    allWrongPins_.pop_front();
  }
}

int RemoteAuth::pinWait(RemoteTime now) const {
  const auto held = static_cast<int>(allWrongPins_.size());
  if (held < kWrongPinBudget) return 0;
  // PINs are tried again once one of the budget's wrong PINs has left the window.
  return secondsLeft(allWrongPins_[static_cast<std::size_t>(held - kWrongPinBudget)].first, now);
}

bool RemoteAuth::noteEnded() {
  if (!paused_ || static_cast<int>(allWrongPins_.size()) >= kWrongPinBudget) return false;
  paused_ = false;
  return true;
}

bool RemoteAuth::pauseEnded(RemoteTime now) {
  std::lock_guard lock(mutex_);
  forgetOldWrongPins(now);
  return noteEnded();
}

SignInOutcome RemoteAuth::check(const SignInAttempt& attempt, RemoteTime now) {
  std::lock_guard lock(mutex_);
  forgetOldWrongPins(now);
  const SignInOutcome::Pause pause = noteEnded() ? SignInOutcome::Pause::Ended : SignInOutcome::Pause::Unchanged;

  auto found = wrongPins_.find(attempt.address);
  if (found != wrongPins_.end()) {
    auto& times = found->second;
    while (!times.empty() && now - times.front() >= kWrongPinWindow) times.pop_front();
    if (times.empty()) {
      wrongPins_.erase(found);
      found = wrongPins_.end();
    } else if (static_cast<int>(times.size()) > kWrongPinsAllowed) {
      // Neither the PIN nor a token is looked at while the address is locked.
      return {SignInOutcome::Kind::Locked, {}, secondsLeft(times.front(), now), pause};
    }
  }

  if (attempt.token) {
    // Every held token is compared, so the time taken says nothing of which
    // one (if any) matched.
    bool matched = false;
    for (const QString& held : tokens_) matched |= sameSecret(*attempt.token, held);
    if (matched) return {SignInOutcome::Kind::SignedIn, *attempt.token, 0, pause};
  }

  if (attempt.pin) {
    // Past the budget no PIN is compared, from any address; tokens still are.
    if (const int wait = pinWait(now); wait > 0) return {SignInOutcome::Kind::Locked, {}, wait, pause};
    if (sameSecret(*attempt.pin, pin_)) {
      if (found != wrongPins_.end()) wrongPins_.erase(found);
      QString token = makeToken_();
      if (static_cast<int>(tokenOrder_.size()) >= kTokensKept) {
        tokens_.erase(tokenOrder_.front());
        tokenOrder_.pop_front();
      }
      tokenOrder_.push_back(token);
      tokens_.insert(token);
      return {SignInOutcome::Kind::SignedIn, token, 0, pause};
    }
    wrongPins_[attempt.address].push_back(now);
    allWrongPins_.emplace_back(now, attempt.address);
    if (const int wait = pinWait(now); wait > 0 && !paused_) {
      paused_ = true;
      return {SignInOutcome::Kind::Refused, {}, wait, SignInOutcome::Pause::Began};
    }
  }
  return {SignInOutcome::Kind::Refused, {}, 0, pause};
}

}  // namespace rv
