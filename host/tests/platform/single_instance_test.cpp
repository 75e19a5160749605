// The single-instance guard: the first copy holds it, a later copy is told
// so and can ask the first to show its window, and a copy that has ended
// leaves nothing that blocks the next.

#include "platform/single_instance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <future>

namespace rv::platform {
namespace {

TEST(SingleInstanceTest, ALaterCopyFindsTheFirstAndAsksItToShowItsWindow) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());

  SingleInstance first(folder.path());
  const auto firstRole = first.claim();
  ASSERT_TRUE(firstRole.isOk()) << firstRole.error().toStdString();
  EXPECT_EQ(firstRole.value(), SingleInstance::Role::Primary);
  int showRequests = 0;
  QObject::connect(&first, &SingleInstance::showRequested, [&] { ++showRequests; });

  SingleInstance second(folder.path());
  const auto secondRole = second.claim();
  ASSERT_TRUE(secondRole.isOk());
  EXPECT_EQ(secondRole.value(), SingleInstance::Role::Secondary);

  // The later copy blocks while it asks; the first answers from its event loop.
  std::future<bool> asked = std::async(std::launch::async, [&] { return second.askPrimaryToShow(); });
  QElapsedTimer timer;
  timer.start();
  while (asked.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready && timer.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  ASSERT_EQ(asked.wait_for(std::chrono::milliseconds(0)), std::future_status::ready);
  EXPECT_TRUE(asked.get());
  EXPECT_EQ(showRequests, 1);
}

TEST(SingleInstanceTest, TheGuardOfACopyThatEndedIsFreeAgain) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  {
    SingleInstance gone(folder.path());
    ASSERT_EQ(gone.claim().value(), SingleInstance::Role::Primary);
  }
  // Even with a socket file left behind, as after a crash.
  QFile stale(folder.path() + "/instance.sock");
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  stale.close();

  SingleInstance next(folder.path());
  const auto role = next.claim();
  ASSERT_TRUE(role.isOk()) << role.error().toStdString();
  EXPECT_EQ(role.value(), SingleInstance::Role::Primary);
}

TEST(SingleInstanceTest, AskingWithNoCopyListeningFailsRatherThanHangs) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  SingleInstance lonely(folder.path());
  EXPECT_FALSE(lonely.askPrimaryToShow());
}

}  // namespace
}  // namespace rv::platform
