// The link thread and its writes, on a pseudo-terminal whose far end the test
// plays.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "serial/link_pty.h"
#include "serial/link_thread.h"

namespace rv {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Collects every call of the failure report; like the serial service's, the
// report claims the shutdown by setting the stop flag.
class Reports {
 public:
  explicit Reports(std::shared_ptr<LinkState> state) : state_(std::move(state)) {}

  LinkThread::FailureReport callback() {
    return [this](std::string reason) {
      state_->requestStop();
      std::lock_guard lock(mutex_);
      reasons_.push_back({std::move(reason), Clock::now()});
      changed_.notify_all();
    };
  }

  bool waitForOne(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return !reasons_.empty(); });
  }

  struct Report {
    std::string reason;
    Clock::time_point at;
  };
  std::vector<Report> all() {
    std::lock_guard lock(mutex_);
    return reasons_;
  }

 private:
  std::shared_ptr<LinkState> state_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Report> reasons_;
};

platform::SerialHandle openPty(const TestPty& pty) {
  auto opened = platform::SerialHandle::open(pty.path(), 115200);
  EXPECT_TRUE(opened.ok()) << opened.error;
  return std::move(opened.handle);
}

// Writes to the handle until the terminal's buffer is full: from here on the
// far end has stopped taking data.
void fillUntilStalled(platform::SerialHandle& handle) {
  const std::string chunk(4096, '#');
  for (int i = 0; i < 1000; ++i) {
    if (!handle.write(chunk).done()) return;
  }
  ADD_FAILURE() << "the terminal never stopped taking data";
}

bool allSentForgotten(LinkState& state) {
  return state.withModel([](LinkModel& model) {
    for (int ch = 1; ch <= kChannelCount; ++ch) {
      if (model.sent(ch) != LinkModel::kUnknown) return false;
    }
    return true;
  });
}

// A link thread writing to a pseudo-terminal whose far end the test plays.
// Members are declared so that the thread ends before what it reports to.
class LinkThreadOnPty : public ::testing::Test {
 protected:
  void SetUp() override { startLink(false); }

  // stalled: the far end has stopped taking data before the thread starts.
  void startLink(bool stalled) {
    ASSERT_TRUE(pty.ok());
    auto handle = openPty(pty);
    if (stalled) fillUntilStalled(handle);
    started = LinkThread::start(state, std::move(handle), 115200, reports.callback());
    ASSERT_TRUE(started.thread) << started.error;
  }

  TestPty pty;
  std::shared_ptr<LinkState> state = std::make_shared<LinkState>();
  Reports reports{state};
  LinkThreadStart started;
};

class LinkThreadOnStalledPty : public LinkThreadOnPty {
 protected:
  void SetUp() override { startLink(true); }
};

TEST_F(LinkThreadOnPty, WritesTheFirstBatchThenRefreshesTheFrame) {

  state->takeLines("?\nZ3\nB1:10,20,30,40\n");
  EXPECT_EQ(pty.readMaster(17, 1s), "?\nZ3\nB1:10,20,30\n");
  // Nothing changes; the frame is still sent again within the refresh pass.
  EXPECT_EQ(pty.readMaster(12, 2500ms), "B1:10,20,30\n");

  state->takeLines("B2:21\n");
  EXPECT_EQ(pty.readMaster(6, 1s), "B2:21\n");
  started.thread.reset();
  EXPECT_TRUE(reports.all().empty());
}

TEST_F(LinkThreadOnPty, PacesBatchesToTheWire) {
  // Two seconds of changes far beyond what the wire carries: what reaches
  // the far end stays near 95% of 11 520 bytes a second instead of queueing
  // in the port.

  std::atomic<bool> feeding{true};
  std::thread feeder([&] {
    for (int tick = 0; feeding; ++tick) {
      std::string body = "B1:";
      for (int ch = 1; ch <= 512; ++ch) body += std::to_string((ch + tick) % 256) + (ch < 512 ? "," : "\n");
      state->takeLines(body);
      std::this_thread::sleep_for(20ms);
    }
  });
  pty.readFor(300ms);  // past the first batch, written at once
  const auto from = Clock::now();
  const std::size_t bytes = pty.readFor(2s).size();
  const double seconds = std::chrono::duration<double>(Clock::now() - from).count();
  feeding = false;
  feeder.join();
  const double rate = static_cast<double>(bytes) / seconds;
  EXPECT_LT(rate, 11520.0) << "batches are written faster than the wire carries them";
  EXPECT_GT(rate, 11520.0 * 0.5) << "the link leaves the wire mostly idle";
}

TEST_F(LinkThreadOnPty, AFailedWriteIsReportedOnceWithTheSystemsTextAndForgetsSent) {
  state->takeLines("B1:1,2,3\n");
  ASSERT_EQ(pty.readMaster(9, 1s), "B1:1,2,3\n");

  pty.closeMaster();  // the cable is pulled
  state->takeLines("B1:4\n");
  ASSERT_TRUE(reports.waitForOne(2s));
  std::this_thread::sleep_for(300ms);
  const auto all = reports.all();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].reason, "Input/output error");
  EXPECT_TRUE(state->stopRequested());
  EXPECT_TRUE(allSentForgotten(*state));
}

TEST_F(LinkThreadOnStalledPty, AStalledPortIsReportedOnceTwoSecondsAfterTheStall) {

  const auto stalledAt = Clock::now();
  state->takeLines("B1:1,2,3\n");
  ASSERT_TRUE(reports.waitForOne(4s));
  std::this_thread::sleep_for(500ms);
  const auto all = reports.all();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].reason, "the serial port stopped accepting data");
  EXPECT_GE(all[0].at - stalledAt, 2s);
  EXPECT_LT(all[0].at - stalledAt, 3s);
  EXPECT_TRUE(allSentForgotten(*state));
}

TEST_F(LinkThreadOnStalledPty, ClosingDuringAStalledWriteEndsAfterTheAttemptInProgressWithoutAReport) {
  state->takeLines("B1:1,2,3\n");
  std::this_thread::sleep_for(500ms);  // well into the stalled write

  const auto closing = Clock::now();
  EXPECT_TRUE(state->requestStop());
  started.thread.reset();
  EXPECT_LT(Clock::now() - closing, 1s) << "closing waited for the stall limit";
  EXPECT_TRUE(reports.all().empty());
}

TEST_F(LinkThreadOnPty, ClosingAnIdleLinkEndsItAtOnce) {
  std::this_thread::sleep_for(50ms);
  const auto closing = Clock::now();
  started.thread.reset();  // sets the stop flag itself
  EXPECT_LT(Clock::now() - closing, 200ms) << "the thread slept through the wake-up";
  EXPECT_TRUE(state->stopRequested());
  EXPECT_TRUE(reports.all().empty());
}

TEST(LinkThread, AReportMayDropTheLinkThreadFromItsOwnThread) {
  TestPty pty;
  ASSERT_TRUE(pty.ok());
  auto state = std::make_shared<LinkState>();
  std::mutex mutex;
  std::condition_variable done;
  std::unique_ptr<LinkThread> link;
  bool reported = false;
  auto started = LinkThread::start(state, openPty(pty), 115200, [&](std::string) {
    std::lock_guard lock(mutex);
    state->requestStop();
    link.reset();  // as the serial service drops a failed port's entry
    reported = true;
    done.notify_all();
  });
  ASSERT_TRUE(started.thread) << started.error;
  {
    std::lock_guard lock(mutex);
    link = std::move(started.thread);
  }
  pty.closeMaster();
  state->takeLines("B1:1\n");
  std::unique_lock lock(mutex);
  EXPECT_TRUE(done.wait_for(lock, 2s, [&] { return reported; }));
  EXPECT_EQ(link, nullptr);
}

TEST(LinkWrite, GivesUpAfterTheStallLimitOrOnceStopped) {
  TestPty pty;
  ASSERT_TRUE(pty.ok());
  auto handle = openPty(pty);
  fillUntilStalled(handle);

  std::atomic<bool> stop{false};
  auto before = Clock::now();
  EXPECT_EQ(writeWithStallLimit(handle, "B1:1\n", stop, 300ms), "the serial port stopped accepting data");
  EXPECT_GE(Clock::now() - before, 300ms);

  stop = true;
  before = Clock::now();
  EXPECT_EQ(writeWithStallLimit(handle, "B1:1\n", stop), "the serial port stopped accepting data");
  EXPECT_LT(Clock::now() - before, 1s) << "a stopped port waited for the stall limit";

  // Partial progress finishes the batch once the far end reads again.
  stop = false;
  pty.readMaster(1 << 20, 200ms);
  EXPECT_EQ(writeWithStallLimit(handle, std::string(3000, 'y'), stop), std::nullopt);
}

}  // namespace
}  // namespace rv
