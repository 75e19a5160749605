// The link thread against the virtual bridge over a pseudo-terminal: what the
// bridge ends up holding, a bridge that stops reading, and a line that
// corrupts bytes.

#include <gtest/gtest.h>

#include <QJsonArray>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "serial/link_bridge_sim.h"
#include "serial/link_thread.h"

namespace rv {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string bulkLine(int start, const std::vector<int>& values) {
  std::string line = "B" + std::to_string(start) + ":";
  for (std::size_t i = 0; i < values.size(); ++i) line += (i ? "," : "") + std::to_string(values[i]);
  return line + "\n";
}

// What the page sends for a whole universe: eight 64-channel lines.
std::string universeBody(const std::vector<int>& universe) {
  std::string body;
  for (int start = 1; start <= 512; start += 64) {
    body += bulkLine(start, std::vector<int>(universe.begin() + start - 1, universe.begin() + start + 63));
  }
  return body;
}

std::vector<int> look(int seed) {
  std::vector<int> values;
  for (int ch = 1; ch <= 512; ++ch) values.push_back((ch * 37 + seed * 11) % 256);
  return values;
}

// The bridge on a pseudo-terminal with the host's two handles open on it, a
// reader that drains its replies (as the port's reader thread does), and the
// link thread under test.
class LinkBridge : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    sim_ = testing::BridgeSim::start(BRIDGE_SIM_PATH, {"--boot-ms", "50"}, error);
    ASSERT_TRUE(sim_) << error;
    auto opened = platform::SerialHandle::open(sim_->path(), 115200);
    ASSERT_TRUE(opened.ok()) << opened.error;
    auto reader = opened.handle.openReader();
    ASSERT_TRUE(reader.ok()) << reader.error;
    reader_ = std::thread([this, handle = std::move(reader.handle)]() mutable {
      char buffer[1024];
      while (!state_->stopRequested()) {
        if (handle.read(buffer, sizeof buffer).failed()) return;
      }
    });
    // Lines that arrive while the board boots are lost, as on a real board.
    ASSERT_TRUE(sim_->waitFor([](const QJsonObject& s) { return s.value("booted").toBool(); }, 5s));

    auto started = LinkThread::start(state_, std::move(opened.handle), 115200, [this](std::string reason) {
      state_->requestStop();  // as the serial service's report does
      std::lock_guard lock(mutex_);
      reports_.push_back({std::move(reason), Clock::now()});
      reported_.notify_all();
    });
    ASSERT_TRUE(started.thread) << started.error;
    link_ = std::move(started.thread);
  }

  void TearDown() override {
    state_->requestStop();
    link_.reset();
    if (reader_.joinable()) reader_.join();
    sim_.reset();
  }

  bool bridgeHolds(const std::vector<int>& universe, std::chrono::milliseconds timeout) {
    return sim_->waitFor(
        [&](const QJsonObject& s) {
          const QJsonArray held = s.value("universe").toArray();
          if (held.size() != static_cast<qsizetype>(universe.size())) return false;
          for (std::size_t i = 0; i < universe.size(); ++i) {
            if (held.at(static_cast<qsizetype>(i)).toInt() != universe[i]) return false;
          }
          return true;
        },
        timeout);
  }

  struct Report {
    std::string reason;
    Clock::time_point at;
  };
  std::vector<Report> reports() {
    std::lock_guard lock(mutex_);
    return reports_;
  }

  std::unique_ptr<testing::BridgeSim> sim_;
  std::shared_ptr<LinkState> state_ = std::make_shared<LinkState>();
  std::unique_ptr<LinkThread> link_;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable reported_;
  std::vector<Report> reports_;
};

TEST_F(LinkBridge, TheBridgeHoldsWhatThePageAskedFor) {
  std::string body = "?\nZ36\n";
  std::vector<int> expected(512, 0);
  for (int start : {1, 10, 19, 28}) {
    std::vector<int> values;
    for (int ch = start; ch < start + 9; ++ch) values.push_back(expected[ch - 1] = ch * 7);
    body += bulkLine(start, values);
  }
  state_->takeLines(body);
  ASSERT_TRUE(bridgeHolds(expected, 2s));
  const QJsonObject state = sim_->state();
  EXPECT_EQ(state.value("frame").toInt(), 36);
  const QJsonObject counts = state.value("counts").toObject();
  EXPECT_EQ(counts.value("ping").toInt(), 1);
  EXPECT_EQ(counts.value("bad").toInt(), 0);
  EXPECT_TRUE(reports().empty());
}

TEST_F(LinkBridge, AStalledBridgeIsReportedOnceAboutTwoSecondsAfterTheStall) {
  state_->takeLines(universeBody(look(1)));
  ASSERT_TRUE(bridgeHolds(look(1), 3s));

  const auto stalledAt = Clock::now();
  ASSERT_TRUE(sim_->command("stall on").value("ok").toBool());
  // The page keeps sending changes all the while.
  for (int tick = 0; tick < 100 && reports().empty(); ++tick) {
    state_->takeLines(bulkLine(1, {tick}));
    std::this_thread::sleep_for(50ms);
  }
  std::this_thread::sleep_for(1s);
  const auto all = reports();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].reason, "the serial port stopped accepting data");
  // Two seconds of writes that go nowhere, once the port's buffer has filled
  // (about 0.9 s here with the rig's refresh at its paced rate).
  EXPECT_GE(all[0].at - stalledAt, 1900ms);
  EXPECT_LE(all[0].at - stalledAt, 3500ms);
  EXPECT_TRUE(state_->stopRequested());
}

TEST_F(LinkBridge, ClosingDuringAStalledWriteEndsTheThreadWithoutAReport) {
  state_->takeLines(universeBody(look(1)));
  ASSERT_TRUE(bridgeHolds(look(1), 3s));
  ASSERT_TRUE(sim_->command("stall on").value("ok").toBool());
  state_->takeLines(universeBody(look(2)));
  std::this_thread::sleep_for(700ms);  // the write has been retrying for a while

  const auto closing = Clock::now();
  EXPECT_TRUE(state_->requestStop());
  link_.reset();
  EXPECT_LT(Clock::now() - closing, 1s) << "closing waited for the stall limit";
  std::this_thread::sleep_for(2s);  // past where the stall would have been reported
  EXPECT_TRUE(reports().empty());
}

TEST_F(LinkBridge, CorruptedBytesHealWithinTheRefreshPass) {
  state_->takeLines("Z512\n" + universeBody(look(1)));
  ASSERT_TRUE(bridgeHolds(look(1), 3s));

  ASSERT_TRUE(sim_->command("corrupt 0.3").value("ok").toBool());
  state_->takeLines(universeBody(look(2)));
  std::this_thread::sleep_for(600ms);
  ASSERT_NE(sim_->universe(), look(2)) << "nothing was corrupted, so there is nothing to heal";

  ASSERT_TRUE(sim_->command("corrupt 0").value("ok").toBool());
  EXPECT_TRUE(bridgeHolds(look(2), 2500ms));
  EXPECT_TRUE(reports().empty());
}

}  // namespace
}  // namespace rv
