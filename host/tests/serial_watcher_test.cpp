// The port watcher: the first list and every change reach the pages, an
// unchanged list does not, and an unplugged bridge leaves the list within a
// second.

#include "events.h"
#include "link_bridge_sim.h"
#include "port_watcher.h"
#include "serial_test_events.h"

#include <QJsonArray>
#include <gtest/gtest.h>

#include <mutex>

namespace rv {
namespace {

using namespace std::chrono_literals;

// A port list the test changes at will, and what the watcher sent.
class ScriptedPorts {
 public:
  void set(PortList ports) {
    std::lock_guard lock(mutex_);
    ports_ = std::move(ports);
  }
  PortList list() {
    std::lock_guard lock(mutex_);
    ++listings_;
    return ports_;
  }
  void sent(const PortList& ports) {
    std::lock_guard lock(mutex_);
    sent_.push_back(ports);
  }
  std::vector<PortList> sentLists() {
    std::lock_guard lock(mutex_);
    return sent_;
  }
  int listings() {
    std::lock_guard lock(mutex_);
    return listings_;
  }
  // Waits until the watcher has listed `more` more times.
  void waitForListings(int more) {
    const int until = listings() + more;
    while (listings() < until) std::this_thread::sleep_for(2ms);
  }

 private:
  std::mutex mutex_;
  PortList ports_;
  std::vector<PortList> sent_;
  int listings_ = 0;
};

TEST(PortWatcher, SendsTheFirstListAndEveryChangeOnly) {
  ScriptedPorts ports;
  const PortInfo uno{"COM3", 9025, 67, "Arduino Uno"};
  const PortInfo ftdi{"COM4", 1027, 24577, "FT232R USB UART"};
  ports.set({});
  PortWatcher watcher([&] { return ports.list(); }, [&](const PortList& p) { ports.sent(p); }, 5ms);
  ASSERT_TRUE(watcher.start());

  const std::vector<PortList> steps = {
      {uno},
      {uno, ftdi},
      {uno, {"COM4", 1027, 24577, "Another name"}},  // one field of one entry
      {uno, {"COM4", 1027, 24578, "Another name"}},
      {uno},
      {},
  };
  ports.waitForListings(3);
  for (const PortList& step : steps) {
    ports.set(step);
    ports.waitForListings(3);  // the same list seen again and again
  }
  watcher.stop();

  std::vector<PortList> expected = {{}};
  expected.insert(expected.end(), steps.begin(), steps.end());
  EXPECT_EQ(ports.sentLists(), expected);
}

TEST(PortWatcher, StopsWhileWaitingForItsNextList) {
  ScriptedPorts ports;
  auto watcher = std::make_unique<PortWatcher>([&] { return ports.list(); },
                                               [&](const PortList& p) { ports.sent(p); }, 1h);
  ASSERT_TRUE(watcher->start());
  ports.waitForListings(1);
  watcher.reset();  // would hang for an hour if the wait could not be cut short
  EXPECT_EQ(ports.listings(), 1);
}

TEST(PortWatcher, AnUnpluggedBridgeLeavesTheListWithinASecond) {
  std::string error;
  auto sim = testing::BridgeSim::start(BRIDGE_SIM_PATH, {"--boot-ms", "50"}, error, /*registered=*/true);
  ASSERT_TRUE(sim) << error;
  const QString path = QString::fromStdString(sim->path());
  const QString folder = QString::fromStdString(sim->portsDir());

  EventBus bus;
  testing::EventCapture events(bus);
  const auto lists = [&] { return events.named(QStringLiteral("serial-ports")); };
  const auto lastListHas = [&](const QString& p) {
    for (const auto& entry : lists().back().payload.toArray()) {
      if (entry.toObject().value("path").toString() == p) return true;
    }
    return false;
  };

  PortWatcher watcher([folder] { return listPorts(folder); }, portListSender(bus));
  ASSERT_TRUE(watcher.start());
  ASSERT_TRUE(events.pumpUntil([&] { return !lists().empty(); }, 3s));
  ASSERT_TRUE(lastListHas(path)) << "the first list carries the bridge";

  ASSERT_TRUE(sim->command("unplug").value("ok").toBool());
  // One period of the real watcher, with room for a busy machine.
  EXPECT_TRUE(events.pumpUntil([&] { return !lastListHas(path); }, 1500ms));
  const std::size_t afterUnplug = lists().size();
  EXPECT_EQ(afterUnplug, 2u);

  const QJsonObject replugged = sim->command("replug");
  const QString fresh = replugged.value("path").toString();
  EXPECT_TRUE(events.pumpUntil([&] { return lastListHas(fresh); }, 1500ms));
}

}  // namespace
}  // namespace rv
