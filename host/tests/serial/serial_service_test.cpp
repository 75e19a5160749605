// The open ports against the virtual bridge on a pseudo-terminal: opening,
// the page's lines reaching the bridge, its replies reaching the page,
// closing, and the one report of a port that died.

#include "app/commands.h"
#include "app/events.h"
#include "serial/link_bridge_sim.h"
#include "serial/serial_service.h"
#include "serial/serial_test_events.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace rv {
namespace {

using namespace std::chrono_literals;

// A whole universe that differs with `v`: eight 64-channel bulk lines.
QByteArray universeBody(int v) {
  std::string body;
  for (int start = 1; start <= 512; start += 64) {
    body += "B" + std::to_string(start) + ":";
    for (int i = 0; i < 64; ++i) body += std::to_string((v * 7 + i) % 256) + (i < 63 ? "," : "\n");
  }
  return QByteArray::fromStdString(body);
}

class SerialService : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    sim_ = testing::BridgeSim::start(BRIDGE_SIM_PATH, {"--boot-ms", "50"}, error);
    ASSERT_TRUE(sim_) << error;
    path_ = QString::fromStdString(sim_->path());
  }

  // Whether the bridge comes to hold `values` from channel 1 on.
  bool bridgeHolds(const std::vector<int>& values, std::chrono::milliseconds timeout) {
    return sim_->waitFor(
        [&](const QJsonObject& state) {
          const QJsonArray universe = state.value("universe").toArray();
          for (std::size_t i = 0; i < values.size(); ++i) {
            if (universe.at(static_cast<int>(i)).toInt() != values[i]) return false;
          }
          return true;
        },
        timeout);
  }

  std::vector<testing::CapturedEvent> closedEvents() { return events_.named(QStringLiteral("serial-closed")); }

  EventBus bus_;
  testing::EventCapture events_{bus_};
  std::unique_ptr<testing::BridgeSim> sim_;
  QString path_;
};

TEST_F(SerialService, LinesReachTheBridgeAndItsRepliesReachThePage) {
  Serial serial(bus_);
  ASSERT_EQ(serial.open(path_, 115200), "");
  EXPECT_TRUE(serial.isOpen(path_));
  // The board boots on open and says so; then it answers the ping.
  ASSERT_TRUE(events_.pumpUntil([&] { return events_.received(path_).find("bridge ready\n") != std::string::npos; }, 3s));
  ASSERT_EQ(serial.takeLines(path_, "?\nZ3\nB1:10,20,30\n"), "");
  EXPECT_TRUE(bridgeHolds({10, 20, 30}, 3s));
  EXPECT_TRUE(events_.pumpUntil([&] { return events_.received(path_).find("ID Ravelle-DMX-bridge") != std::string::npos; }, 3s))
      << events_.received(path_);
  EXPECT_TRUE(closedEvents().empty());
}

TEST_F(SerialService, ASecondOpenOfTheSamePathFailsAndTheFirstKeepsWorking) {
  Serial serial(bus_);
  ASSERT_EQ(serial.open(path_, 115200), "");
  EXPECT_EQ(serial.open(path_, 115200), path_ + " is already open");
  EXPECT_EQ(serial.open(path_, 9600, QStringLiteral("visualiser-0")), path_ + " is already open");
  std::this_thread::sleep_for(100ms);  // past the boot, which ignores lines
  ASSERT_EQ(serial.takeLines(path_, "B1:7,8\n"), "");
  EXPECT_TRUE(bridgeHolds({7, 8}, 3s));
}

TEST_F(SerialService, OpenFailuresAreTheSystemsText) {
  Serial serial(bus_);
  EXPECT_EQ(serial.open(QStringLiteral("/dev/no-such-port"), 115200), "No such file or directory");
  EXPECT_EQ(serial.open(path_, 12345), "unsupported baud rate 12345");
  EXPECT_FALSE(serial.isOpen(path_));
  EXPECT_EQ(serial.open(path_, 115200), "") << "a failed open leaves the path free";
}

TEST_F(SerialService, ClosingIsSilentAndFreesThePath) {
  Serial serial(bus_);
  serial.close(path_);  // not open: nothing happens
  serial.close(QStringLiteral("COM99"));

  ASSERT_EQ(serial.open(path_, 115200), "");
  serial.close(path_);
  EXPECT_FALSE(serial.isOpen(path_));
  EXPECT_EQ(serial.takeLines(path_, "B1:1\n"), path_ + " is not open");
  serial.close(path_);

  ASSERT_EQ(serial.open(path_, 115200), "");
  std::this_thread::sleep_for(100ms);
  ASSERT_EQ(serial.takeLines(path_, "B1:42\n"), "");
  EXPECT_TRUE(bridgeHolds({42}, 3s));
  events_.pump(200ms);
  EXPECT_TRUE(closedEvents().empty());
}

TEST_F(SerialService, ClosingDuringAStalledWriteEndsWithoutAReport) {
  Serial serial(bus_);
  ASSERT_EQ(serial.open(path_, 115200), "");
  std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(sim_->command("stall on").value("ok").toBool());
  // A universe that keeps changing, so the link thread has plenty to write
  // into a bridge that reads nothing.
  for (int v = 0; v < 10; ++v) {
    ASSERT_EQ(serial.takeLines(path_, universeBody(v)), "");
    std::this_thread::sleep_for(70ms);
  }

  serial.close(path_);
  EXPECT_FALSE(serial.isOpen(path_));
  events_.pump(2500ms);  // past where the stall would have been reported
  EXPECT_TRUE(closedEvents().empty());
}

TEST_F(SerialService, ABridgeThatStopsReadingIsReportedOnceAndItsPathFreed) {
  Serial serial(bus_);
  ASSERT_EQ(serial.open(path_, 115200), "");
  std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(sim_->command("stall on").value("ok").toBool());
  for (int v = 0; v < 40 && serial.isOpen(path_); ++v) {
    serial.takeLines(path_, universeBody(v));
    events_.pump(100ms);
  }
  ASSERT_TRUE(events_.pumpUntil([&] { return !closedEvents().empty(); }, 3s));
  events_.pump(300ms);
  const auto closed = closedEvents();
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_EQ(closed[0].payload.toObject(),
            (QJsonObject{{"path", path_}, {"reason", "the serial port stopped accepting data"}}));
  EXPECT_FALSE(serial.isOpen(path_));
  EXPECT_EQ(serial.takeLines(path_, "B1:1\n"), path_ + " is not open");

  ASSERT_TRUE(sim_->command("stall off").value("ok").toBool());
  EXPECT_EQ(serial.open(path_, 115200), "") << "the page can open it again";
}

TEST_F(SerialService, AnUnpluggedBridgeIsReportedExactlyOnceThoughBothThreadsFail) {
  Serial serial(bus_);
  ASSERT_EQ(serial.open(path_, 115200), "");
  std::this_thread::sleep_for(100ms);

  // The page keeps sending while the cable comes out, so the link thread is
  // writing when the reader finds the port gone.
  std::atomic<bool> sending{true};
  std::thread page([&] {
    for (int v = 0; sending; ++v) {
      serial.takeLines(path_, QByteArray("B1:") + QByteArray::number(v % 256) + ",1,2,3,4,5,6,7,8\n");
      std::this_thread::sleep_for(2ms);
    }
  });
  std::this_thread::sleep_for(200ms);
  ASSERT_TRUE(sim_->command("unplug").value("ok").toBool());
  const bool reported = events_.pumpUntil([&] { return !closedEvents().empty(); }, 3s);
  events_.pump(500ms);
  sending = false;
  page.join();

  ASSERT_TRUE(reported);
  const auto closed = closedEvents();
  ASSERT_EQ(closed.size(), 1u);
  const QJsonObject payload = closed[0].payload.toObject();
  EXPECT_EQ(payload.value("path").toString(), path_);
  EXPECT_FALSE(payload.value("reason").toString().isEmpty());
  EXPECT_FALSE(serial.isOpen(path_));

  // Plugged back in (on a fresh device), it opens again.
  const QJsonObject replug = sim_->command("replug");
  ASSERT_TRUE(replug.value("ok").toBool());
  const QString fresh = replug.value("path").toString();
  ASSERT_EQ(serial.open(fresh, 115200), "");
  std::this_thread::sleep_for(100ms);
  ASSERT_EQ(serial.takeLines(fresh, "B1:99\n"), "");
  EXPECT_TRUE(bridgeHolds({99}, 3s));
}

TEST_F(SerialService, APageThatGoesClosesOnlyItsOwnPortsSilently) {
  std::string error;
  auto other = testing::BridgeSim::start(BRIDGE_SIM_PATH, {"--boot-ms", "50"}, error);
  ASSERT_TRUE(other) << error;
  const QString otherPath = QString::fromStdString(other->path());

  Serial serial(bus_);
  ASSERT_EQ(serial.open(path_, 115200, QStringLiteral("main")), "");
  ASSERT_EQ(serial.open(otherPath, 115200, QStringLiteral("visualiser-0")), "");
  serial.closeOwnedBy(QStringLiteral("main"));
  EXPECT_FALSE(serial.isOpen(path_));
  EXPECT_TRUE(serial.isOpen(otherPath));

  // The reloaded page opens its port again at once.
  ASSERT_EQ(serial.open(path_, 115200, QStringLiteral("main")), "");
  std::this_thread::sleep_for(100ms);
  ASSERT_EQ(serial.takeLines(path_, "B1:5,6\n"), "");
  EXPECT_TRUE(bridgeHolds({5, 6}, 3s));
  events_.pump(200ms);
  EXPECT_TRUE(closedEvents().empty());
}

TEST_F(SerialService, AnOpenAskedForByAPageSinceReplacedIsRefused) {
  Serial serial(bus_);
  // The page asks, then is reloaded before a worker gets to its open.
  const std::uint64_t asked = nextCallNumber();
  serial.closeOwnedBy(QStringLiteral("main"));
  EXPECT_EQ(serial.open(path_, 115200, QStringLiteral("main"), asked), "the page that asked for " + path_ + " has gone");
  EXPECT_FALSE(serial.isOpen(path_));

  EXPECT_EQ(serial.open(path_, 115200, QStringLiteral("visualiser-0"), asked), "") << "another window's page stays";
  serial.close(path_);
  EXPECT_EQ(serial.open(path_, 115200, QStringLiteral("main"), nextCallNumber()), "") << "the new page's own open";
}

}  // namespace
}  // namespace rv
