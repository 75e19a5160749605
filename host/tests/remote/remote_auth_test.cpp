// Sign-in book-keeping on a clock the test moves: the lock-out per address
// as wrong PINs are counted within a minute, what the right PIN forgets, and
// the ring of 32 tokens.

#include "remote/remote_auth.h"

#include <gtest/gtest.h>

#include <set>

namespace rv {
namespace {

using namespace std::chrono_literals;
using Kind = SignInOutcome::Kind;

class RemoteAuthTest : public ::testing::Test {
 protected:
  SignInOutcome pin(const QString& address, const QString& given) { return auth_.check({address, given, {}}, now_); }
  SignInOutcome token(const QString& address, const QString& given) { return auth_.check({address, {}, given}, now_); }

  int made_ = 0;
  RemoteAuth auth_{QStringLiteral("4826"), [this] { return QStringLiteral("token-%1").arg(++made_); }};
  RemoteTime now_{1'000'000};
  const QString phone_ = QStringLiteral("192.168.1.20");
};

TEST_F(RemoteAuthTest, FiveWrongPinsAreRefusedAndTheSixthAttemptIsLockedWhateverItCarries) {
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(pin(phone_, "0000").kind, Kind::Refused) << "attempt " << i + 1;
    now_ += 1s;
  }
  // The oldest of the five is 5 s old: 55 s left, plus one.
  const SignInOutcome rightPin = pin(phone_, "4826");
  EXPECT_EQ(rightPin.kind, Kind::Locked);
  EXPECT_EQ(rightPin.retryAfter, 56);
  EXPECT_EQ(made_, 0) << "no token is made while locked";

  // Another address is not touched by it.
  EXPECT_EQ(pin(QStringLiteral("192.168.1.21"), "4826").kind, Kind::SignedIn);
}

TEST_F(RemoteAuthTest, LockedAttemptsAddNothingAndTheLockEndsWhenTheOldestIsAMinuteOld) {
  const RemoteTime first = now_;
  for (int i = 0; i < 5; ++i) {
    pin(phone_, "1111");
    now_ += 2s;
  }
  // n falls as the oldest ages; tries while locked do not extend the lock.
  struct Row {
    std::chrono::milliseconds sinceFirst;
    Kind kind;
    int retryAfter;
  };
  const Row rows[] = {
      {10s, Kind::Locked, 51},
      {30'500ms, Kind::Locked, 30},
      {59'999ms, Kind::Locked, 1},
      {60s, Kind::SignedIn, 0},  // the oldest has gone: four left, not locked
  };
  for (const Row& row : rows) {
    now_ = first + row.sinceFirst;
    const SignInOutcome outcome = pin(phone_, "4826");
    EXPECT_EQ(outcome.kind, row.kind) << row.sinceFirst.count() << " ms";
    EXPECT_EQ(outcome.retryAfter, row.retryAfter) << row.sinceFirst.count() << " ms";
  }
}

TEST_F(RemoteAuthTest, FourWrongPinsDoNotLockAndTheRightPinForgetsThem) {
  for (int i = 0; i < 4; ++i) pin(phone_, "9999");
  EXPECT_EQ(pin(phone_, "4826").kind, Kind::SignedIn);
  // Forgotten: five more wrong ones are needed before a lock.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(pin(phone_, "9999").kind, Kind::Refused) << i;
  EXPECT_EQ(pin(phone_, "4826").kind, Kind::Locked);
}

TEST_F(RemoteAuthTest, RefusalsThatAreNotWrongPinsAreNotCounted) {
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(token(phone_, "not-a-token").kind, Kind::Refused);
    EXPECT_EQ(auth_.check({phone_, {}, {}}, now_).kind, Kind::Refused);
  }
  EXPECT_EQ(pin(phone_, "4826").kind, Kind::SignedIn);
}

TEST_F(RemoteAuthTest, PinsOfOtherLengthsOrLookalikeDigitsAreWrong) {
  for (const QString& wrong : {QStringLiteral("482"), QStringLiteral("48260"), QStringLiteral(""),
                               QStringLiteral("４８２６"), QStringLiteral("4826 ")}) {
    EXPECT_EQ(pin(phone_, wrong).kind, Kind::Refused) << wrong.toStdString();
  }
}

TEST_F(RemoteAuthTest, ATokenSignsInAsItselfAndThe33rdSignInRetiresTheFirst) {
  const QString first = pin(phone_, "4826").token;
  const SignInOutcome again = token(phone_, first);
  EXPECT_EQ(again.kind, Kind::SignedIn);
  EXPECT_EQ(again.token, first);

  std::vector<QString> tokens{first};
  for (int i = 1; i < 33; ++i) tokens.push_back(pin(phone_, "4826").token);
  EXPECT_EQ(std::set<QString>(tokens.begin(), tokens.end()).size(), 33u);

  EXPECT_EQ(token(phone_, tokens[0]).kind, Kind::Refused);
  EXPECT_EQ(token(phone_, tokens[1]).kind, Kind::SignedIn);
  EXPECT_EQ(token(phone_, tokens[32]).kind, Kind::SignedIn);
}

TEST_F(RemoteAuthTest, AValidTokenWinsOverAWrongPinGivenWithIt) {
  const QString held = pin(phone_, "4826").token;
  const SignInOutcome both = auth_.check({phone_, QStringLiteral("0000"), held}, now_);
  EXPECT_EQ(both.kind, Kind::SignedIn);
  EXPECT_EQ(both.token, held);
}

// One wrong PIN from each of many addresses: no address is locked, but the
// budget across them all runs out.
TEST_F(RemoteAuthTest, WrongPinsFromManyAddressesUseUpOneBudgetAndThenEveryPinWaitsWhileTokensWork) {
  const QString held = pin(phone_, "4826").token;
  const RemoteTime first = now_;
  auto address = [](int i) { return QStringLiteral("10.0.%1.%2").arg(i / 200).arg(i % 200 + 1); };
  for (int i = 0; i < kWrongPinBudget; ++i) {
    const SignInOutcome wrong = pin(address(i), "0000");
    EXPECT_EQ(wrong.kind, Kind::Refused) << i;
    const bool last = i == kWrongPinBudget - 1;
    EXPECT_EQ(wrong.pause, last ? SignInOutcome::Pause::Began : SignInOutcome::Pause::Unchanged) << i;
    // The first is 29 s old: 31 s left, plus one.
    if (last) EXPECT_EQ(wrong.retryAfter, 32);
    now_ += 1s;
  }

  // Ten seconds on: the right PIN waits from an address never seen, and from
  // one of the guessers, with the seconds until the first guess is a minute old.
  now_ = first + 40s;
  struct Row {
    const char* what;
    SignInAttempt attempt;
    Kind kind;
    int retryAfter;
  };
  const Row rows[] = {
      {"the right PIN from a new address", {QStringLiteral("192.168.1.99"), QStringLiteral("4826"), {}}, Kind::Locked, 21},
      {"the right PIN from a guesser", {address(3), QStringLiteral("4826"), {}}, Kind::Locked, 21},
      {"a wrong PIN", {QStringLiteral("192.168.1.98"), QStringLiteral("1111"), {}}, Kind::Locked, 21},
      {"a held token", {QStringLiteral("192.168.1.97"), {}, held}, Kind::SignedIn, 0},
      {"a held token with a wrong PIN", {QStringLiteral("192.168.1.97"), QStringLiteral("1111"), held}, Kind::SignedIn, 0},
      {"a token nobody holds", {QStringLiteral("192.168.1.96"), {}, QStringLiteral("nope")}, Kind::Refused, 0},
  };
  for (const Row& row : rows) {
    const SignInOutcome outcome = auth_.check(row.attempt, now_);
    EXPECT_EQ(outcome.kind, row.kind) << row.what;
    EXPECT_EQ(outcome.retryAfter, row.retryAfter) << row.what;
    EXPECT_EQ(outcome.pause, SignInOutcome::Pause::Unchanged) << row.what;
  }
  EXPECT_EQ(made_, 1) << "no token is made while PINs wait";

  // Attempts while waiting added nothing: once the first guess is a minute
  // old, one PIN may be tried again, and the end of the wait is told once.
  now_ = first + 60s;
  const SignInOutcome again = pin(QStringLiteral("192.168.1.99"), "4826");
  EXPECT_EQ(again.kind, Kind::SignedIn);
  EXPECT_EQ(again.pause, SignInOutcome::Pause::Ended);
  EXPECT_FALSE(auth_.pauseEnded(now_));
  // One more wrong PIN uses the budget up again.
  const SignInOutcome refill = pin(QStringLiteral("192.168.1.95"), "0000");
  EXPECT_EQ(refill.pause, SignInOutcome::Pause::Began);
  EXPECT_EQ(refill.retryAfter, 2) << "the second guess leaves the window a second later";
  EXPECT_EQ(pin(phone_, "4826").kind, Kind::Locked);
}

TEST_F(RemoteAuthTest, TheWaitEndsByTheClockAloneWithNoAttemptToNoticeIt) {
  for (int i = 0; i < kWrongPinBudget; ++i) pin(QStringLiteral("10.1.0.%1").arg(i + 1), "0000");
  EXPECT_FALSE(auth_.pauseEnded(now_ + 59'999ms));
  EXPECT_TRUE(auth_.pauseEnded(now_ + 60s));
  now_ += 61s;
  EXPECT_FALSE(auth_.pauseEnded(now_)) << "told once";
  const SignInOutcome after = pin(phone_, "4826");
  EXPECT_EQ(after.kind, Kind::SignedIn);
  EXPECT_EQ(after.pause, SignInOutcome::Pause::Unchanged);
}

TEST(RemoteToken, IsThirtyTwoLowercaseHexCharactersAndNeverRepeats) {
  std::set<QString> seen;
  for (int i = 0; i < 200; ++i) {
    const QString token = makeRemoteToken();
    ASSERT_EQ(token.size(), 32);
    for (QChar c : token) ASSERT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << token.toStdString();
    seen.insert(token);
  }
  EXPECT_EQ(seen.size(), 200u);
}

}  // namespace
}  // namespace rv
