// The system's word on ports coming and going: what counts as a change in a
// watched folder and which names are reported gone, folders that appear or
// are made again later, and the wake that ends a wait.

#include "platform/port_changes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <thread>

namespace rv {
namespace {

using namespace std::chrono_literals;
using platform::MonoClock;
using platform::PortChangeReport;
using platform::PortChanges;

// Every report within the timeout, merged, until `enough` of them came.
PortChangeReport collect(PortChanges& changes, const std::function<bool(const PortChangeReport&)>& enough,
                         std::chrono::milliseconds timeout) {
  // Reports are merged: the flags are OR'd and removed paths appended in the order they came. Each
  // wait is given the overall deadline, so no single wait can run past it.
  PortChangeReport all;
  const auto deadline = MonoClock::now() + timeout;
  while (!enough(all) && MonoClock::now() < deadline) {
    PortChangeReport report = changes.waitUntil(deadline);
    all.changed = all.changed || report.changed;
    all.systemPorts = all.systemPorts || report.systemPorts;
    all.removed.insert(all.removed.end(), report.removed.begin(), report.removed.end());
  }
  return all;
}

// Paths as text the test output can show.
std::vector<std::string> texts(const std::vector<QString>& paths) {
  std::vector<std::string> out;
  for (const QString& p : paths) out.push_back(p.toStdString());
  return out;
}

// Moves over an existing file, as rename(2) does (QFile::rename will not).
void move(const QString& from, const QString& to) {
  // On POSIX, std::rename replaces an existing target in one step, which the "renamed into place"
  // row needs.
  ASSERT_EQ(std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()), 0);
}

class Folders : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(root_.isValid()); }

  QString at(const QString& name) const { return root_.filePath(name); }
  void make(const QString& folder) { ASSERT_TRUE(QDir(root_.path()).mkpath(folder)); }
  void write(const QString& name, const QByteArray& text = "{}") {
    QFile file(at(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  }
  std::unique_ptr<PortChanges> watch(const std::vector<platform::WatchedFolder>& folders) {
    // A failed watch gives null and a test failure, so callers stop with ASSERT_TRUE.
    auto made = platform::watchFolders(folders);
    EXPECT_TRUE(made.isOk()) << made.error().toStdString();
    return made.isOk() ? std::move(made.value()) : nullptr;
  }
  // Waits for the change, and for `removed` in full.
  PortChangeReport expectChange(PortChanges& changes, const std::vector<QString>& removed) {
    // Waits up to 3 s for a change and at least as many removed paths as expected. The caller
    // compares the exact list.
    return collect(
        changes, [&](const PortChangeReport& r) { return r.changed && r.removed.size() >= removed.size(); }, 3s);
  }

  QTemporaryDir root_;
};

TEST_F(Folders, WhatCountsAsAChangeAndWhatIsReportedGone) {
  // Each row in a fresh set of folders under `base`.
  QString base;
  // Each row works under its own base folder, so nothing left by one row shows up in another's
  // report.
  const auto in = [&](const QString& name) { return base + u'/' + name; };
  struct Row {
    const char* what;
    std::function<void()> act;
    bool changed;
    bool systemPorts;              // the change was among the system's own ports
    std::vector<QString> removed;  // relative to the row's folders
  };
  // A registration moved or renamed out of a name reports that name as removed; one moved in
  // reports nothing removed. Writing into an existing file under dev is no change, but rewriting a
  // registration is.
  const Row rows[] = {
      {"a registration written", [&] { write(in("ports/new.json")); }, true, false, {}},
      {"a registration deleted", [&] { QFile::remove(at(in("ports/sim.json"))); }, true, false, {"ports/sim.json"}},
      {"a registration moved out of the folder",
       [&] { move(at(in("ports/sim.json")), at(in("elsewhere/sim.json"))); }, true, false, {"ports/sim.json"}},
      {"a registration moved into the folder",
       [&] { move(at(in("elsewhere/old.json")), at(in("ports/old.json"))); }, true, false, {}},
      {"a registration renamed into place", [&] { move(at(in("ports/.sim.tmp")), at(in("ports/sim.json"))); },
       true, false, {"ports/.sim.tmp"}},
      {"a registration rewritten in place", [&] { write(in("ports/sim.json"), R"({"path":"/dev/null"})"); }, true,
       false, {}},
      {"a device node made", [&] { write(in("dev/ttyACM0")); }, true, true, {}},
      {"a device node removed", [&] { QFile::remove(at(in("dev/ttyUSB0"))); }, true, true, {"dev/ttyUSB0"}},
      {"a device written to", [&] { write(in("dev/ttyUSB0"), "B1:255\n"); }, false, false, {}},
      {"a folder made in a device folder", [&] { make(in("dev/serial")); }, true, true, {}},
      {"a file removed in a folder not watched", [&] { QFile::remove(at(in("elsewhere/old.json"))); }, false, false,
       {}},
  };
  int n = 0;
  for (const Row& row : rows) {
    base = QStringLiteral("row%1").arg(++n);
    make(in("ports"));
    make(in("dev"));
    make(in("elsewhere"));
    write(in("ports/sim.json"));
    write(in("ports/.sim.tmp"));
    write(in("dev/ttyUSB0"));
    write(in("elsewhere/old.json"));
    // dev is watched with the third field true and ports with the second true. Only the dev rows
    // expect systemPorts.
    auto changes = watch({{at(in("dev")), false, true}, {at(in("ports")), true, false}});
    ASSERT_TRUE(changes) << row.what;

    row.act();
    std::vector<QString> removed;
    for (const QString& r : row.removed) removed.push_back(at(in(r)));
    const PortChangeReport report =
        row.changed ? expectChange(*changes, removed) : collect(*changes, [](auto&) { return false; }, 150ms);
    EXPECT_EQ(report.changed, row.changed) << row.what;
    EXPECT_EQ(report.systemPorts, row.systemPorts) << row.what;
    // Compared as text, so a mismatch prints readable paths.
    EXPECT_EQ(texts(report.removed), texts(removed)) << row.what;
  }
}

TEST_F(Folders, AFolderThatAppearsLaterIsWatchedFromThen) {
  // A folder that does not exist yet can still be watched.
  auto changes = watch({{at("run/ravelle-dmx/ports"), true}});
  ASSERT_TRUE(changes);

  make("run");
  make("run/ravelle-dmx/ports");
  // The folder appearing is itself reported as a change.
  EXPECT_TRUE(expectChange(*changes, {}).changed) << "its appearing counts: it may hold registrations already";

  write("run/ravelle-dmx/ports/sim.json");
  EXPECT_TRUE(expectChange(*changes, {}).changed);
  QFile::remove(at("run/ravelle-dmx/ports/sim.json"));
  EXPECT_EQ(texts(expectChange(*changes, {at("run/ravelle-dmx/ports/sim.json")}).removed),
            texts({at("run/ravelle-dmx/ports/sim.json")}));
}

TEST_F(Folders, AFolderRemovedAndMadeAgainIsWatchedAgain) {
  make("by-id");
  write("by-id/usb-Arduino");
  auto changes = watch({{at("by-id"), false}});
  ASSERT_TRUE(changes);

  ASSERT_TRUE(QDir(at("by-id")).removeRecursively());
  // Removing the folder reports the file in it as removed.
  EXPECT_EQ(texts(expectChange(*changes, {at("by-id/usb-Arduino")}).removed), texts({at("by-id/usb-Arduino")}));
  // The folder's own end is reported in a later read, or in the same one.
  collect(*changes, [](auto&) { return false; }, 50ms);

  make("by-id");
  // A folder made again is watched again, and changes in it are reported.
  EXPECT_TRUE(expectChange(*changes, {}).changed);
  write("by-id/usb-FTDI");
  EXPECT_TRUE(expectChange(*changes, {}).changed);
  QFile::remove(at("by-id/usb-FTDI"));
  EXPECT_EQ(texts(expectChange(*changes, {at("by-id/usb-FTDI")}).removed), texts({at("by-id/usb-FTDI")}));
}

TEST_F(Folders, AWakeEndsTheWaitInProgressOrTheNext) {
  make("ports");
  auto changes = watch({{at("ports"), true}});
  ASSERT_TRUE(changes);

  // A wake that comes before the wait is kept, and it ends the next wait at once.
  changes->wake();
  EXPECT_FALSE(changes->waitUntil(MonoClock::now() + 1h).changed);  // would hang for an hour

  // A wake from another thread ends a wait already in progress.
  std::thread waker([&] {
    std::this_thread::sleep_for(20ms);
    changes->wake();
  });
  EXPECT_FALSE(changes->waitUntil(MonoClock::now() + 1h).changed);
  waker.join();
}

TEST_F(Folders, AWaitWithNothingHappeningEndsAtItsDeadline) {
  make("ports");
  auto changes = watch({{at("ports"), true}});
  ASSERT_TRUE(changes);
  const auto deadline = MonoClock::now() + 30ms;
  const PortChangeReport report = changes->waitUntil(deadline);
  EXPECT_FALSE(report.changed);
  EXPECT_TRUE(report.removed.empty());
  // With nothing happening, the wait returns no change and does not end before its deadline.
  EXPECT_GE(MonoClock::now(), deadline);
}

}  // namespace
}  // namespace rv
