// The control socket's replies, the state record's shape, the watch stream
// and the command line.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "sim_harness.h"

namespace rv::sim::test {
namespace {

// Drives a running sim process through its control socket and its command line. It checks the
// exact reply text for each control command, the fields and types of the state record, and the
// order and content of watch events. It also checks how bad arguments end the process. Each test
// starts its own SimSession, so no sim state carries from one test to the next. Host traffic goes
// through HostPort on the pseudo-terminal path, and each test reads the ready line the board
// prints after its boot before sending anything.
constexpr const char* kReady = "Ravelle DMX bridge ready";

TEST(ControlSocket, StateHasTheAgreedShape) {
  SimSession s;
  ASSERT_TRUE(s.ready());
  HostPort port(s.info().path);
  ASSERT_EQ(port.readLine(), kReady);
  // Non-default settings let the record show a set value apart from a default: stalled must read
  // true and drop 0.125, while corrupt stays at 0.
  ASSERT_TRUE(s.control().command("stall on"));
  ASSERT_TRUE(s.control().command("drop 0.125"));
  const JsonValue st = s.state();
  ASSERT_TRUE(st.isObject());

  for (const char* key : {"plugged", "open", "booted", "stalled", "silent"}) {
    EXPECT_TRUE(st[key].isBool()) << key;
  }
  for (const char* key : {"frame", "max", "drop", "corrupt"}) EXPECT_TRUE(st[key].isNumber()) << key;
  EXPECT_EQ(st["path"].asString(), s.info().path);
  EXPECT_TRUE(st["stalled"].asBool());
  EXPECT_EQ(st["drop"].asNumber(), 0.125);
  EXPECT_EQ(st["corrupt"].asNumber(), 0);
  ASSERT_TRUE(st["universe"].isArray());
  ASSERT_TRUE(st["changedAt"].isArray());
  // Both arrays hold one entry per channel, 512 in all.
  EXPECT_EQ(st["universe"].asArray().size(), 512u);
  EXPECT_EQ(st["changedAt"].asArray().size(), 512u);
  for (const auto& v : st["universe"].asArray()) {
    ASSERT_TRUE(v.isNumber());
    EXPECT_TRUE(v.asNumber() >= 0 && v.asNumber() <= 255);
  }
  for (const auto& v : st["changedAt"].asArray()) ASSERT_TRUE(v.isNumber());
  // The counts object must hold exactly these eleven keys, because the size check below fails on
  // an extra key as well as on a missing one.
  const std::vector<std::string> countKeys{"bytes", "lines", "bulk", "set",   "all",  "blackout",
                                           "frame", "ping",  "bad",  "boots", "opens"};
  ASSERT_TRUE(st["counts"].isObject());
  EXPECT_EQ(st["counts"].asObject().size(), countKeys.size());
  for (const auto& key : countKeys) EXPECT_TRUE(st["counts"][key].isNumber()) << key;
  // Thirteen top-level members: the five switches, the four numbers, path, universe, changedAt and
  // counts. Any new field fails this check.
  EXPECT_EQ(st.asObject().size(), 13u);
}

struct ReplyCase {
  std::string command;
  std::string reply;
};

TEST(ControlSocket, RepliesToEveryCommand) {
  SimSession s;
  ASSERT_TRUE(s.ready());
  const std::string ok = "{\"ok\":true}";
  const std::string badFraction = "{\"ok\":false,\"error\":\"expected a fraction from 0 to 1\"}";
  const std::string badSwitch = "{\"ok\":false,\"error\":\"expected on or off\"}";
  const std::string unknown = "{\"ok\":false,\"error\":\"unknown command\"}";
  // Each command is sent alone and its one reply is read before the next, so a missing or extra
  // reply shows up as a mismatch on the following case. The cases show that surrounding and
  // repeated spaces are trimmed. A missing, out-of-range or non-numeric fraction is refused,
  // including nan and a trailing x. Command words must match exactly, case included, and take no
  // extra argument.
  const std::vector<ReplyCase> cases = {
      {"drop 0.5", ok},          {"drop 0", ok},           {"corrupt 1", ok},   {"corrupt 0", ok},
      {"stall on", ok},          {"stall off", ok},        {"silent on", ok},   {"silent off", ok},
      {"reboot", ok},            {"  stall   off  ", ok},  {"drop", badFraction},
      {"drop 1.5", badFraction}, {"drop -0.1", badFraction}, {"drop abc", badFraction},
      {"drop nan", badFraction}, {"corrupt 0.5x", badFraction}, {"stall", badSwitch},
      {"silent yes", badSwitch}, {"frobnicate", unknown},  {"state now", unknown}, {"STATE", unknown},
  };
  for (const ReplyCase& c : cases) {
    ASSERT_TRUE(s.control().send(c.command));
    EXPECT_EQ(s.control().readLine(), c.reply) << c.command;
  }
  // Blank lines are not commands: the next reply belongs to the next command.
  ASSERT_TRUE(s.control().send("\n  \nstall on\nstall off"));
  EXPECT_EQ(s.control().readLine(), ok);
  EXPECT_EQ(s.control().readLine(), ok);
  EXPECT_FALSE(s.control().readLine(200ms));
}

TEST(ControlSocket, WatchStreamsAppliedCommands) {
  SimSession s;
  ASSERT_TRUE(s.ready());
  ControlClient watcher(s.info().control);
  // A watching connection gets one JSON event per command the board applies, starting with the
  // boot that the host's open below sets off.
  const auto watching = watcher.command("watch");
  ASSERT_TRUE(watching && (*watching)["ok"].asBool());

  // The span from before the open to after the last reply bounds every event's t, so t must be on
  // the same millisecond clock as nowMillis.
  const double before = nowMillis();
  HostPort port(s.info().path);
  ASSERT_EQ(port.readLine(), kReady);
  // Seven lines go in and seven replies come back. The ping and the bad line get replies but apply
  // nothing, so only the boot and the five commands make events.
  ASSERT_TRUE(port.writeAll("B1:1,2\nC5:300\nA3\nZ40\nX\n?\nbad\n"));
  for (int i = 0; i < 7; ++i) ASSERT_TRUE(port.readLine());
  const double after = nowMillis();

  std::vector<JsonValue> events;
  // Six events are expected: boot, B, C, A, Z and X.
  for (int i = 0; i < 6; ++i) {
    const auto line = watcher.readLine();
    ASSERT_TRUE(line) << "event " << i;
    const auto event = JsonValue::parse(*line);
    ASSERT_TRUE(event) << *line;
    events.push_back(*event);
  }
  EXPECT_FALSE(watcher.readLine(200ms)) << "the ping or the bad line made an event";

  const std::vector<std::string> kinds{"boot", "B", "C", "A", "Z", "X"};
  for (size_t i = 0; i < kinds.size(); ++i) {
    EXPECT_EQ(events[i]["cmd"].asString(), kinds[i]);
    EXPECT_GE(events[i]["t"].asNumber(), before);
    EXPECT_LE(events[i]["t"].asNumber(), after);
    if (i > 0) {
      EXPECT_GE(events[i]["t"].asNumber(), events[i - 1]["t"].asNumber());
    }
  }
  EXPECT_FALSE(events[0].has("values"));
  EXPECT_EQ(events[1]["start"].asNumber(), 1);
  ASSERT_EQ(events[1]["values"].asArray().size(), 2u);
  EXPECT_EQ(events[1]["values"][1].asNumber(), 2);
  EXPECT_EQ(events[2]["start"].asNumber(), 5);
  // C5:300 is clamped to 255 before the event is made, so events show the value the universe took.
  EXPECT_EQ(events[2]["values"][0].asNumber(), 255);
  EXPECT_EQ(events[3]["values"][0].asNumber(), 3);
  EXPECT_EQ(events[4]["values"][0].asNumber(), 40);
  EXPECT_FALSE(events[5].has("values"));

  // Watching does not stop the connection taking commands.
  const auto st = watcher.command("state");
  ASSERT_TRUE(st);
  // Z40 set the frame to 40, and the state record reflects it.
  EXPECT_EQ((*st)["frame"].asNumber(), 40);
  // A command's reply comes before the events it causes.
  ASSERT_TRUE(watcher.send("reboot"));
  EXPECT_EQ(watcher.readLine(), "{\"ok\":true}");
  const auto boot = watcher.readLine();
  ASSERT_TRUE(boot);
  EXPECT_EQ((*JsonValue::parse(*boot))["cmd"].asString(), "boot");
}

TEST(ControlSocket, OverlongCommandClosesOnlyThatConnection) {
  SimSession s;
  ASSERT_TRUE(s.ready());
  ControlClient rude(s.info().control);
  // Ten thousand bytes with no newline overrun the command line limit. That connection gets no
  // reply within a second, and the state call on the session's own connection shows the sim still
  // serves others.
  ASSERT_TRUE(rude.send(std::string(10000, 'a')));
  EXPECT_FALSE(rude.readLine(1s));
  EXPECT_TRUE(s.state().isObject());
}

TEST(CommandLine, HelpDocumentsEveryOptionAndCommand) {
  // The help text must name every option and control command, the ready and ID lines and the other
  // listed terms, so adding an option or command without documenting it fails here.
  const ExitResult help = runSimToExit({"--help"});
  EXPECT_TRUE(WIFEXITED(help.status) && WEXITSTATUS(help.status) == 0);
  for (const char* word : {"--max", "--name", "--vid", "--pid", "--ports-dir", "--control", "--boot-ms",
                           "--no-register", "state", "unplug", "replug", "reboot", "drop", "corrupt", "stall",
                           "silent", "watch", "quit", "Ravelle DMX bridge ready", "ID Ravelle-DMX-bridge",
                           "11520", "CLOCK_MONOTONIC", "SIGTERM", "XDG_RUNTIME_DIR"}) {
    EXPECT_NE(help.out.find(word), std::string::npos) << word;
  }
}

struct BadArgsCase {
  std::vector<std::string> args;
  std::string message;
};

TEST(CommandLine, RefusesBadArguments) {
  // Each bad argument must exit with status 2, print its message on stderr and print nothing on
  // stdout. The cases cover ranges (--max from 1 to 512, --vid from 0 to 65535), trailing junk
  // after a number, a missing or empty value, a value given to a flag, and an unknown option.
  const std::vector<BadArgsCase> cases = {
      {{"--max", "0"}, "--max needs a whole number from 1 to 512"},
      {{"--max", "513"}, "--max needs a whole number from 1 to 512"},
      {{"--max=12x"}, "--max needs a whole number"},
      {{"--vid", "70000"}, "--vid needs a whole number from 0 to 65535"},
      {{"--boot-ms"}, "--boot-ms needs a whole number"},
      {{"--ports-dir", ""}, "--ports-dir needs a value"},
      {{"--no-register=yes"}, "--no-register takes no value"},
      {{"--frobnicate"}, "unknown option --frobnicate"},
  };
  for (const BadArgsCase& c : cases) {
    const ExitResult result = runSimToExit(c.args);
    EXPECT_TRUE(WIFEXITED(result.status) && WEXITSTATUS(result.status) == 2) << c.message;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_TRUE(result.out.empty());
  }
}

TEST(CommandLine, UnusableFolderIsAPlainError) {
  TempDir dir;
  const std::string file = dir.path() + "/not-a-folder";
  ASSERT_TRUE(std::fopen(file.c_str(), "w") != nullptr);
  // A plain file stands where a folder must be created, so making the ports folder under it fails.
  // That ends with status 1, unlike the status 2 for bad arguments.
  const ExitResult result = runSimToExit({"--ports-dir", file + "/ports"});
  EXPECT_TRUE(WIFEXITED(result.status) && WEXITSTATUS(result.status) == 1);
  EXPECT_NE(result.err.find("could not create"), std::string::npos) << result.err;
  EXPECT_TRUE(result.out.empty());
}

}  // namespace
}  // namespace rv::sim::test
