// The sim's life as its users see it: where it registers, unplug and replug,
// and leaving nothing behind when it is stopped.

#include <gtest/gtest.h>

#include <ostream>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "sim_harness.h"

namespace rv::sim::test {
namespace {

// Runs the sim as a separate process and checks what surrounds it: the registration file and
// control socket paths, taken from XDG_RUNTIME_DIR or from a per-user folder under /tmp. It also
// checks the registration's four fields and what the host sees on the port at unplug and replug. A
// stop by signal or by quit must exit cleanly, remove both files and hang up the port. The last
// test shows that a socket left by a killed sim is taken over, while a socket still in use makes a
// second sim exit with status 1.
constexpr const char* kReady = "Ravelle DMX bridge ready";

// With the error_code form, a missing folder gives an empty list instead of throwing.
std::vector<std::string> filesIn(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) names.push_back(entry.path().filename());
  return names;
}

// A death by signal and a missing status both count as not clean.
bool exitedCleanly(const std::optional<int>& status) {
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

TEST(Lifecycle, RegistersInTheRuntimeFolderByDefault) {
  TempDir runtime;
  // Only the runtime folder is given, so the sim picks its default paths, each named after its
  // process id.
  SimProcess sim({"--boot-ms", "50"}, {"XDG_RUNTIME_DIR=" + runtime.path()});
  ASSERT_TRUE(sim.started()) << sim.startupLine();
  const std::string pid = std::to_string(sim.pid());
  const std::string ports = runtime.path() + "/ravelle-dmx/ports";
  ASSERT_TRUE(sim.info().registration);
  EXPECT_EQ(*sim.info().registration, ports + "/bridge-sim-" + pid + ".json");
  EXPECT_EQ(sim.info().control, runtime.path() + "/ravelle-dmx/bridge-sim-" + pid + ".sock");
  // Exactly one file means the registration was written without leaving a temporary file beside
  // it.
  EXPECT_EQ(filesIn(ports), std::vector<std::string>{"bridge-sim-" + pid + ".json"}) << "a temporary file was left";

  const auto entry = JsonValue::parse(readFile(*sim.info().registration));
  ASSERT_TRUE(entry && entry->isObject());
  EXPECT_EQ((*entry)["path"].asString(), sim.info().path);
  EXPECT_EQ((*entry)["usbVendorId"].asNumber(), 9025);
  EXPECT_EQ((*entry)["usbProductId"].asNumber(), 67);
  EXPECT_EQ((*entry)["name"].asString(), "Virtual bridge");
  // Four members are expected: path, usbVendorId, usbProductId and name.
  EXPECT_EQ(entry->asObject().size(), 4u);
}

TEST(Lifecycle, FallsBackToAPerUserTmpFolder) {
  // With the runtime folder variable given without a value, the paths must fall back to a folder
  // under /tmp that carries the effective user id.
  SimProcess sim({"--boot-ms", "50"}, {"XDG_RUNTIME_DIR"});
  ASSERT_TRUE(sim.started()) << sim.startupLine();
  const std::string root = "/tmp/ravelle-dmx-" + std::to_string(geteuid());
  ASSERT_TRUE(sim.info().registration);
  EXPECT_EQ(*sim.info().registration, root + "/ports/bridge-sim-" + std::to_string(sim.pid()) + ".json");
  EXPECT_TRUE(fileExists(*sim.info().registration));
  EXPECT_EQ(sim.info().control, root + "/bridge-sim-" + std::to_string(sim.pid()) + ".sock");
}

TEST(Lifecycle, RegistrationCarriesTheGivenNameAndIds) {
  // The name has a non-ASCII letter and quotes, so the file must encode them for the JSON read
  // back to match.
  SimSession s({"--name", "Bühne \"links\"", "--vid", "1027", "--pid", "24577"});
  ASSERT_TRUE(s.ready());
  const auto entry = JsonValue::parse(readFile(*s.info().registration));
  ASSERT_TRUE(entry);
  EXPECT_EQ((*entry)["name"].asString(), "Bühne \"links\"");
  EXPECT_EQ((*entry)["usbVendorId"].asNumber(), 1027);
  EXPECT_EQ((*entry)["usbProductId"].asNumber(), 24577);
}

TEST(Lifecycle, NoRegisterWritesNoFile) {
  SimSession s({"--no-register"});
  ASSERT_TRUE(s.ready());
  EXPECT_FALSE(s.info().registration);
  // The startup line reports the registration as null rather than leaving it out.
  EXPECT_NE(s.process().startupLine().find("\"registration\":null"), std::string::npos);
  EXPECT_TRUE(filesIn(s.portsDir()).empty());
  HostPort port(s.info().path);
  EXPECT_EQ(port.readLine(), kReady);
}

TEST(Lifecycle, UnplugRemovesTheRegistrationThenHangsUp) {
  SimSession s;
  ASSERT_TRUE(s.ready());
  const std::string registration = *s.info().registration;
  HostPort port(s.info().path);
  ASSERT_EQ(port.readLine(), kReady);

  // The reply is not read yet, so the hangup can be checked first. The registration must already
  // be gone when the port reports POLLHUP, and the reply comes after.
  ASSERT_TRUE(s.control().send("unplug"));
  pollfd p{port.fd(), POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 2000), 1);
  EXPECT_TRUE(p.revents & POLLHUP);
  EXPECT_FALSE(fileExists(registration)) << "the port died while it was still registered";
  EXPECT_EQ(s.control().readLine(), "{\"ok\":true}");

  char byte = 0;
  // After the hangup, a read gives end of file or an error, and a write fails with EIO.
  EXPECT_LE(read(port.fd(), &byte, 1), 0);
  errno = 0;
  EXPECT_EQ(write(port.fd(), "?\n", 2), -1);
  EXPECT_EQ(errno, EIO);

  const JsonValue st = s.state();
  EXPECT_FALSE(st["plugged"].asBool());
  EXPECT_FALSE(st["open"].asBool());
  EXPECT_FALSE(st["booted"].asBool());
  EXPECT_TRUE(st["path"].isNull());
  // A command that needs the board fails with the error unplugged while the port is unplugged.
  const auto reboot = s.control().command("reboot");
  ASSERT_TRUE(reboot);
  EXPECT_FALSE((*reboot)["ok"].asBool());
  EXPECT_EQ((*reboot)["error"].asString(), "unplugged");
}

TEST(Lifecycle, UnplugWakesAWriterHeldByAFullBuffer) {
  SimSession s;
  ASSERT_TRUE(s.ready());
  HostPort port(s.info().path);
  ASSERT_EQ(port.readLine(), kReady);
  // Stalling stops the board taking bytes, so the writes below eventually find no room.
  ASSERT_TRUE(s.control().command("stall on"));
  // Writes until the port has had no room for 300 ms.
  const std::string block(256, '\n');
  ASSERT_TRUE(waitUntil([&] { return !port.writeAll(block, 300ms); }, 5s));
  pollfd p{port.fd(), POLLOUT, 0};
  // POLLOUT still off 200 ms later shows that the hold lasts.
  ASSERT_EQ(poll(&p, 1, 200), 0) << "the writer was not held";

  // Unplugging must release the held writer: poll reports a hangup or an error, and a write fails.
  ASSERT_TRUE(s.control().command("unplug"));
  p.revents = 0;
  ASSERT_EQ(poll(&p, 1, 1000), 1);
  EXPECT_TRUE(p.revents & (POLLHUP | POLLERR));
  EXPECT_EQ(write(port.fd(), "X\n", 2), -1);
}

TEST(Lifecycle, ReplugRegistersAgainAndBootsOnOpen) {
  SimSession s;
  ASSERT_TRUE(s.ready());
  const std::string registration = *s.info().registration;
  ASSERT_TRUE(s.control().command("unplug"));
  ASSERT_FALSE(fileExists(registration));

  // replug answers with the new port's path and writes the registration again under the same file
  // name.
  const auto replug = s.control().command("replug");
  ASSERT_TRUE(replug);
  ASSERT_TRUE((*replug)["ok"].asBool());
  const std::string path = (*replug)["path"].asString();
  const auto entry = JsonValue::parse(readFile(registration));
  ASSERT_TRUE(entry) << "not registered again";
  EXPECT_EQ((*entry)["path"].asString(), path);
  const JsonValue st = s.state();
  EXPECT_TRUE(st["plugged"].asBool());
  EXPECT_EQ(st["path"].asString(), path);

  HostPort port(path);
  ASSERT_TRUE(port.isOpen());
  EXPECT_EQ(port.readLine(), kReady);
  ASSERT_TRUE(port.writeAll("C1:4\n"));
  EXPECT_EQ(port.readLine(), "OK");
  // No host opened the first port, so this open made the only boot.
  EXPECT_EQ(s.count("boots"), 1);
}

TEST(Lifecycle, ReplugWhilePluggedIsAFreshPort) {
  SimSession s;
  ASSERT_TRUE(s.ready());
  HostPort old(s.info().path);
  ASSERT_EQ(old.readLine(), kReady);
  // Replugging while plugged hangs up the old port and gives a new one that boots when it is
  // opened.
  const auto replug = s.control().command("replug");
  ASSERT_TRUE(replug && (*replug)["ok"].asBool());
  pollfd p{old.fd(), POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 1000), 1);
  EXPECT_TRUE(p.revents & POLLHUP);
  HostPort fresh((*replug)["path"].asString());
  EXPECT_EQ(fresh.readLine(), kReady);
}

struct StopCase {
  const char* name;
  int signal;  // 0: the quit command
};

// Test listings show the case by its name rather than as raw bytes.
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class LifecycleStop : public ::testing::TestWithParam<StopCase> {};

TEST_P(LifecycleStop, LeavesNothingBehind) {
  SimSession s;
  ASSERT_TRUE(s.ready());
  const std::string control = s.info().control;
  HostPort port(s.info().path);
  ASSERT_EQ(port.readLine(), kReady);

  std::optional<int> status;
  // quit is answered before the process exits, while the signals are sent through stop.
  if (GetParam().signal == 0) {
    const auto reply = s.control().command("quit");
    ASSERT_TRUE(reply);
    EXPECT_TRUE((*reply)["ok"].asBool());
    status = s.process().waitExit(3s);
  } else {
    status = s.process().stop(GetParam().signal);
  }
  EXPECT_TRUE(exitedCleanly(status));
  // The ports folder must be empty and the control socket file gone, and the host's open port must
  // see a hangup.
  EXPECT_TRUE(filesIn(s.portsDir()).empty());
  EXPECT_FALSE(fileExists(control));
  pollfd p{port.fd(), POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 1000), 1);
  EXPECT_TRUE(p.revents & POLLHUP);
}

INSTANTIATE_TEST_SUITE_P(Ways, LifecycleStop,
                         ::testing::Values(StopCase{"Sigterm", SIGTERM}, StopCase{"Sigint", SIGINT},
                                           StopCase{"Sighup", SIGHUP}, StopCase{"QuitCommand", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Lifecycle, StaleControlSocketIsReplacedButALiveOneIsNot) {
  TempDir dir;
  const std::string control = dir.path() + "/control.sock";
  // All three runs share one control path, so each later sim meets the socket of the one before.
  const std::vector<std::string> args{"--ports-dir", dir.path() + "/ports", "--control", control, "--boot-ms", "50"};
  {
    SimProcess first(args);
    ASSERT_TRUE(first.started());
    // The first sim's socket is live, so the second exits with status 1 and says it is in use, and
    // the first keeps its socket.
    const ExitResult second = runSimToExit(args);
    EXPECT_TRUE(WIFEXITED(second.status) && WEXITSTATUS(second.status) == 1);
    EXPECT_NE(second.err.find("in use"), std::string::npos) << second.err;
    ControlClient client(control);
    EXPECT_TRUE(client.command("state")) << "the first sim lost its socket";
    first.stop(SIGKILL);  // leaves its socket file behind
  }
  // SIGKILL skips cleanup, so the socket file is still there with nothing answering on it, and the
  // third sim replaces it.
  ASSERT_TRUE(fileExists(control));
  SimProcess third(args);
  ASSERT_TRUE(third.started());
  ControlClient client(control);
  EXPECT_TRUE(client.command("state"));
}

}  // namespace
}  // namespace rv::sim::test
