// The port watcher: the first list and every change reach the pages, an
// unchanged list does not; a change the system reports is listed at once; a
// port seen gone and back by the time of the list is sent leaving and coming
// back; a bridge pulled out leaves the list, and one put back quickly at the
// same path is seen leaving and coming back.

#include "app/events.h"
#include "serial/link_bridge_sim.h"
#include "serial/port_watcher.h"
#include "serial/serial_test_events.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>

namespace rv {
namespace {

using namespace std::chrono_literals;
using platform::MonoClock;

// Polls until `done()` or the timeout.
template <typename Pred>
bool waitFor(Pred done, std::chrono::milliseconds timeout) {
  const auto until = MonoClock::now() + timeout;
  while (!done()) {
    if (MonoClock::now() >= until) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// A port list the test changes at will, and what the watcher sent. Listing
// can be held at a gate, to act while a list is being taken.
class ScriptedPorts {
 public:
  void set(ListedPorts ports) {
    std::lock_guard lock(mutex_);
    ports_ = std::move(ports);
  }
  ListedPorts list(bool changeReported) {
    std::unique_lock lock(mutex_);
    ++started_;
    opened_.wait(lock, [this] { return !gated_; });
    ++listings_;
    reported_.push_back(changeReported);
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
  // Whether each list was told that the system reported a change.
  std::vector<bool> reported() {
    std::lock_guard lock(mutex_);
    return reported_;
  }
  int started() {
    std::lock_guard lock(mutex_);
    return started_;
  }
  void gate(bool closed) {
    {
      std::lock_guard lock(mutex_);
      gated_ = closed;
    }
    opened_.notify_all();
  }
  // Waits until the watcher has listed `more` more times.
  bool waitForListings(int more, std::chrono::milliseconds timeout = 30s) {
    return waitUntilListed(listings() + more, timeout);
  }
  // Waits until the watcher has listed `total` times since it started.
  bool waitUntilListed(int total, std::chrono::milliseconds timeout = 30s) {
    return waitFor([&] { return listings() >= total; }, timeout);
  }

  PortWatcher::Lister lister() {
    return [this](bool changeReported) { return list(changeReported); };
  }
  PortWatcher::Sender sender() {
    return [this](const PortList& p) { sent(p); };
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  ListedPorts ports_;
  std::vector<PortList> sent_;
  std::vector<bool> reported_;
  int listings_ = 0;
  int started_ = 0;
  bool gated_ = false;
};

// What the system reports, played by the test.
class ScriptedChanges final : public platform::PortChanges {
 public:
  // `hearsDevices`: plays a system that reports devices coming and going.
  explicit ScriptedChanges(bool hearsDevices = false) : hearsDevices_(hearsDevices) {}

  bool hearsDevices() const override { return hearsDevices_; }

  // `systemPorts`: where the system's own ports live, not only among
  // registrations and pseudo-terminals.
  void report(std::vector<QString> removed, bool systemPorts = true) {
    {
      std::lock_guard lock(mutex_);
      pending_.push_back({true, systemPorts, std::move(removed)});
    }
    wake_.notify_all();
  }

  platform::PortChangeReport waitUntil(MonoClock::time_point deadline) override {
    std::unique_lock lock(mutex_);
    wake_.wait_until(lock, deadline, [this] { return woken_ || !pending_.empty(); });
    if (woken_ || pending_.empty()) {
      woken_ = false;
      return {};
    }
    platform::PortChangeReport report = std::move(pending_.front());
    pending_.pop_front();
    return report;
  }

  void wake() override {
    {
      std::lock_guard lock(mutex_);
      woken_ = true;
    }
    wake_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<platform::PortChangeReport> pending_;
  bool woken_ = false;
  const bool hearsDevices_;
};

const ListedPort kUno{{"/dev/ttyACM0", 9025, 67, "Arduino Uno"}, "", "/dev/ttyACM0"};
const ListedPort kFtdi{{"/dev/serial/by-id/usb-FTDI", 1027, 24577, "FT232R USB UART"}, "", "/dev/ttyUSB0"};
const ListedPort kSim{{"/run/ports/by-id/bridge", 9025, 67, "Virtual bridge"}, "/run/ports/sim.json", "/dev/pts/4"};

TEST(PortListsToSend, SendsChangesOnlyAndAPortSeenGoneAndBackAsLeavingThenReturning) {
  const ListedPort simOnNewPty{kSim.info, kSim.registration, "/dev/pts/5"};
  const ListedPort renamedSim{{kSim.info.path, 9025, 67, "Renamed"}, "/run/ports/other.json", "/dev/pts/4"};
  struct Row {
    const char* what;
    std::optional<ListedPorts> previous;
    ListedPorts now;
    std::vector<QString> removed;
    std::vector<PortList> expected;
  };
  const Row rows[] = {
      {"the first list", std::nullopt, {kUno}, {"/dev/ttyACM0"}, {{kUno.info}}},
      {"the first list, empty", std::nullopt, {}, {}, {{}}},
      {"nothing changed", ListedPorts{kUno}, {kUno}, {}, {}},
      {"something else went", ListedPorts{kUno}, {kUno}, {"/dev/ttyS4", "/run/ports/.sim.json.tmp"}, {}},
      {"a port came", ListedPorts{kUno}, {kUno, kSim}, {}, {{kUno.info, kSim.info}}},
      {"a port went", ListedPorts{kUno, kSim}, {kUno}, {"/run/ports/sim.json"}, {{kUno.info}}},
      {"a port's name changed", ListedPorts{kSim}, {renamedSim}, {}, {{renamedSim.info}}},
      {"its device node went and is back", ListedPorts{kUno, kSim}, {kUno, kSim}, {"/dev/ttyACM0"},
       {{kSim.info}, {kUno.info, kSim.info}}},
      {"the device behind its link went and is back", ListedPorts{kFtdi}, {kFtdi}, {"/dev/ttyUSB0"},
       {{}, {kFtdi.info}}},
      {"its link went and is back", ListedPorts{kFtdi}, {kFtdi}, {"/dev/serial/by-id/usb-FTDI"}, {{}, {kFtdi.info}}},
      {"its registration went and is back", ListedPorts{kUno, kSim}, {kUno, kSim}, {"/run/ports/sim.json"},
       {{kUno.info}, {kUno.info, kSim.info}}},
      {"it came back on another device", ListedPorts{kSim}, {simOnNewPty}, {"/dev/pts/4"}, {{}, {kSim.info}}},
      {"it came back under another name", ListedPorts{kSim}, {renamedSim}, {"/run/ports/sim.json"},
       {{}, {renamedSim.info}}},
      {"back while another port came", ListedPorts{kSim}, {kUno, kSim}, {"/dev/pts/4"},
       {{kUno.info}, {kUno.info, kSim.info}}},
      {"two back at once", ListedPorts{kUno, kSim}, {kUno, kSim}, {"/dev/pts/4", "/dev/ttyACM0"},
       {{}, {kUno.info, kSim.info}}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(portListsToSend(row.previous, row.now, row.removed), row.expected) << row.what;
  }
}

// A watcher on scripted ports and changes, with a period long enough that
// every list after the first is one the changes asked for.
struct ScriptedWatcher {
  explicit ScriptedWatcher(ListedPorts initial, PortWatcher::Timing timing = {1h, 5ms}) {
    ports.set(std::move(initial));
    auto owned = std::make_unique<ScriptedChanges>();
    changes = owned.get();
    watcher = std::make_unique<PortWatcher>(ports.lister(), ports.sender(), std::move(owned), timing);
  }
  ScriptedPorts ports;
  ScriptedChanges* changes = nullptr;  // owned by the watcher
  std::unique_ptr<PortWatcher> watcher;
};

TEST(PortWatcher, ListsAtOnceWhenTheSystemReportsAChange) {
  struct Row {
    const char* what;
    ListedPorts after;
    std::vector<QString> removed;
    bool systemPorts;
    std::vector<PortList> expected;  // after the first list
  };
  const Row rows[] = {
      {"nothing different", {kUno}, {}, true, {}},
      {"a port came", {kUno, kSim}, {}, true, {{kUno.info, kSim.info}}},
      {"a port went", {}, {"/dev/ttyACM0"}, true, {{}}},
      {"a port went and is back", {kUno}, {"/dev/ttyACM0"}, true, {{}, {kUno.info}}},
      {"a registration came", {kUno, kSim}, {}, false, {{kUno.info, kSim.info}}},
  };
  for (const Row& row : rows) {
    ScriptedWatcher w({kUno});
    ASSERT_TRUE(w.watcher->start());
    ASSERT_TRUE(w.ports.waitUntilListed(1)) << row.what;
    w.ports.set(row.after);
    w.changes->report(row.removed, row.systemPorts);
    EXPECT_TRUE(w.ports.waitUntilListed(2)) << row.what << ": no list within the hour's period";
    w.watcher->stop();

    std::vector<PortList> expected = {{kUno.info}};
    expected.insert(expected.end(), row.expected.begin(), row.expected.end());
    EXPECT_EQ(w.ports.sentLists(), expected) << row.what;
    EXPECT_EQ(w.ports.reported(), (std::vector<bool>{true, row.systemPorts}))
        << row.what << ": told of the first list, and of the second when the system's own ports moved";
  }
}

TEST(PortWatcher, ARemovalReportedWhileListingIsNotLost) {
  ScriptedWatcher w({kSim});
  w.ports.gate(true);
  ASSERT_TRUE(w.watcher->start());
  ASSERT_TRUE(waitFor([&] { return w.ports.started() == 1; }, 30s));
  // Pulled and put back while the first list is being taken.
  w.changes->report({kSim.registration});
  w.ports.gate(false);
  EXPECT_TRUE(w.ports.waitUntilListed(2));
  w.watcher->stop();
  EXPECT_EQ(w.ports.sentLists(), (std::vector<PortList>{{kSim.info}, {}, {kSim.info}}));
  EXPECT_EQ(w.ports.reported(), (std::vector<bool>{true, true}));
}

TEST(PortWatcher, ListsEveryPeriodWhateverItHears) {
  const ListedPort ftdiNamed{{kFtdi.info.path, 1027, 24577, "Another name"}, "", kFtdi.device};
  const ListedPort ftdiOtherId{{kFtdi.info.path, 1027, 24578, "Another name"}, "", kFtdi.device};
  const std::vector<ListedPorts> steps = {
      {kUno}, {kUno, kFtdi}, {kUno, ftdiNamed}, {kUno, ftdiOtherId}, {kUno}, {},
  };
  struct Row {
    const char* what;
    bool withChanges;
  };
  for (const Row row : {Row{"with a notifier that stays quiet", true}, Row{"without a notifier", false}}) {
    ScriptedPorts ports;
    std::unique_ptr<platform::PortChanges> changes;
    if (row.withChanges) changes = std::make_unique<ScriptedChanges>();
    PortWatcher watcher(ports.lister(), ports.sender(), std::move(changes), {5ms, 5ms});
    ASSERT_TRUE(watcher.start());
    ASSERT_TRUE(ports.waitForListings(3)) << row.what;
    for (const ListedPorts& step : steps) {
      ports.set(step);
      ASSERT_TRUE(ports.waitForListings(3)) << row.what;  // the same list seen again and again
    }
    watcher.stop();

    std::vector<PortList> expected = {{}};
    for (const ListedPorts& step : steps) expected.push_back(portInfos(step));
    EXPECT_EQ(ports.sentLists(), expected) << row.what;
    const std::vector<bool> reported = ports.reported();
    EXPECT_TRUE(reported.front()) << row.what << ": nothing was known before the first list";
    EXPECT_EQ(std::count(reported.begin() + 1, reported.end(), true), 0) << row.what << ": no change was reported";
  }
}

TEST(PortWatcher, WhereTheSystemReportsDevicesItListsOnlyOnTheirWordAndTheSafetyNet) {
  struct Row {
    const char* what;
    bool hearsDevices;
    bool listsUnasked;
  };
  for (const Row row : {Row{"a system that reports its devices", true, false},
                        Row{"a system that only reports folders", false, true}}) {
    ScriptedPorts ports;
    auto owned = std::make_unique<ScriptedChanges>(row.hearsDevices);
    ScriptedChanges* changes = owned.get();
    PortWatcher watcher(ports.lister(), ports.sender(), std::move(owned), {5ms, 5ms, 1h});
    ASSERT_TRUE(watcher.start()) << row.what;
    ASSERT_TRUE(ports.waitUntilListed(1)) << row.what;
    std::this_thread::sleep_for(200ms);  // forty short periods
    EXPECT_EQ(ports.listings() > 1, row.listsUnasked) << row.what;

    ports.set({kUno});
    changes->report({}, true);
    // A list already under way may still send the old ports: waited for is the new one.
    EXPECT_TRUE(waitFor([&] { return ports.sentLists().back() == PortList{kUno.info}; }, 30s))
        << row.what << ": a reported change is listed at once";
    watcher.stop();
  }
}

TEST(PortWatcher, StopsWhileWaiting) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  struct Row {
    const char* what;
    std::function<std::unique_ptr<platform::PortChanges>()> changes;
    bool reportFirst;  // stop while settling after a change
  };
  const Row rows[] = {
      {"without a notifier", [] { return nullptr; }, false},
      {"with a scripted notifier", [] { return std::make_unique<ScriptedChanges>(); }, false},
      {"while settling", [] { return std::make_unique<ScriptedChanges>(); }, true},
      {"with the system's notifier",
       [&]() -> std::unique_ptr<platform::PortChanges> {
         auto made = platform::watchFolders({{folder.path(), true}});
         EXPECT_TRUE(made.isOk()) << made.error().toStdString();
         return made.isOk() ? std::move(made.value()) : nullptr;
       },
       false},
  };
  for (const Row& row : rows) {
    ScriptedPorts ports;
    auto changes = row.changes();
    auto* scripted = dynamic_cast<ScriptedChanges*>(changes.get());
    auto watcher = std::make_unique<PortWatcher>(ports.lister(), ports.sender(), std::move(changes),
                                                 PortWatcher::Timing{1h, 1h});
    ASSERT_TRUE(watcher->start()) << row.what;
    ASSERT_TRUE(ports.waitUntilListed(1)) << row.what;
    if (row.reportFirst) scripted->report({});
    watcher.reset();  // would hang for an hour if the wait could not be cut short
    EXPECT_EQ(ports.listings(), 1) << row.what;
  }
}

// ---- against the virtual bridge ----

// Whether each `serial-ports` list carries `path`, runs of the same answer
// taken as one: {true, false, true} is a port that left and came back.
std::vector<bool> presence(const testing::EventCapture& events, const QString& path) {
  std::vector<bool> seen;
  for (const auto& list : events.named(QStringLiteral("serial-ports"))) {
    bool has = false;
    for (const auto& entry : list.payload.toArray()) has = has || entry.toObject().value("path").toString() == path;
    if (seen.empty() || seen.back() != has) seen.push_back(has);
  }
  return seen;
}

std::unique_ptr<PortWatcher> systemWatcher(const QString& folder, EventBus& bus) {
  auto changes = platform::watchPortChanges(folder);
  EXPECT_TRUE(changes.isOk()) << changes.error().toStdString();
  return std::make_unique<PortWatcher>(systemPortLister(folder), portListSender(bus),
                                       changes.isOk() ? std::move(changes.value()) : nullptr);
}

TEST(PortWatcher, AnUnpluggedBridgeLeavesTheList) {
  std::string error;
  auto sim = testing::BridgeSim::start(BRIDGE_SIM_PATH, {"--boot-ms", "50"}, error, /*registered=*/true);
  ASSERT_TRUE(sim) << error;
  const QString path = QString::fromStdString(sim->path());
  const QString folder = QString::fromStdString(sim->portsDir());

  EventBus bus;
  testing::EventCapture events(bus);
  auto watcher = systemWatcher(folder, bus);
  ASSERT_TRUE(watcher->start());
  ASSERT_TRUE(events.pumpUntil([&] { return !presence(events, path).empty(); }, 3s));
  ASSERT_EQ(presence(events, path), std::vector<bool>{true}) << "the first list carries the bridge";

  ASSERT_TRUE(sim->command("unplug").value("ok").toBool());
  // Heard at once; the time allowed is the floor's second and room for a busy machine.
  EXPECT_TRUE(events.pumpUntil([&] { return presence(events, path).size() == 2; }, 1500ms));
  const QString fresh = sim->command("replug").value("path").toString();
  EXPECT_TRUE(events.pumpUntil(
      [&] {
        const auto seen = presence(events, fresh);
        return !seen.empty() && seen.back();
      },
      1500ms));
}

// The bridge listed under a fixed name, a link to its pseudo-terminal, as
// udev's /dev/serial/by-id names are: a replug brings it back at the same
// path, as a real adapter re-seated in its socket does.
class StableBridge : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(QDir(dir_.path()).mkpath("ports"));
    ASSERT_TRUE(QDir(dir_.path()).mkpath("by-id"));
    std::string error;
    sim_ = testing::BridgeSim::start(BRIDGE_SIM_PATH, {"--boot-ms", "50"}, error, /*registered=*/false);
    ASSERT_TRUE(sim_) << error;
    device_ = sim_->path();
    relink();
    writeRegistration();
  }

  QString folder() const { return dir_.filePath("ports"); }
  QString link() const { return dir_.filePath("by-id/virtual-bridge"); }
  QString registration() const { return dir_.filePath("ports/bridge.json"); }

  void relink() {
    const std::filesystem::path temp = (link() + ".tmp").toStdString();
    std::filesystem::remove(temp);
    std::filesystem::create_symlink(device_, temp);
    std::filesystem::rename(temp, link().toStdString());
  }
  void writeRegistration() {
    const QString temp = registration() + ".tmp";
    QFile file(temp);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"path":")" + link().toUtf8() + R"(","usbVendorId":9025,"usbProductId":67,"name":"Virtual bridge"})");
    file.close();
    ASSERT_TRUE(QFile::rename(temp, registration()));
  }
  void removeRegistration() { ASSERT_TRUE(QFile::remove(registration())); }
  void replug() {
    const QJsonObject reply = sim_->command("replug");
    ASSERT_TRUE(reply.value("ok").toBool());
    device_ = reply.value("path").toString().toStdString();
  }

  QTemporaryDir dir_;
  std::unique_ptr<testing::BridgeSim> sim_;
  std::string device_;
};

TEST_F(StableBridge, PulledAndPutBackQuicklyItIsSeenLeavingAndComingBack) {
  struct Row {
    const char* what;
    std::function<void()> reseat;
  };
  const Row rows[] = {
      {"out for 200 ms, its registration removed and written again",
       [&] {
         ASSERT_TRUE(sim_->command("unplug").value("ok").toBool());
         removeRegistration();
         std::this_thread::sleep_for(200ms);
         replug();
         relink();
         writeRegistration();
       }},
      {"re-seated at once, its registration removed and written again",
       [&] {
         removeRegistration();
         replug();
         relink();
         writeRegistration();
       }},
      {"re-seated at once, its registration kept: only the device behind the link went",
       [&] {
         replug();
         relink();
       }},
  };
  for (const Row& row : rows) {
    EventBus bus;
    testing::EventCapture events(bus);
    auto watcher = systemWatcher(folder(), bus);
    ASSERT_TRUE(watcher->start());
    ASSERT_TRUE(events.pumpUntil([&] { return !presence(events, link()).empty(); }, 3s)) << row.what;
    ASSERT_EQ(presence(events, link()), std::vector<bool>{true}) << row.what;

    row.reseat();
    // Listing every second alone would never see it leave.
    events.pumpUntil([&] { return presence(events, link()).size() == 3; }, 3s);
    EXPECT_EQ(presence(events, link()), (std::vector<bool>{true, false, true})) << row.what;
  }
}

}  // namespace
}  // namespace rv
