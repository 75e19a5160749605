// The serial side as the app meets it: the port opened like a USB serial
// port, the boot on every open, the commands and their replies.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sim_harness.h"

namespace rv::sim::test {
namespace {

// Tests the sim's port from the host side. Each test starts a SimSession, opens a HostPort on the
// path it reports and waits for the ready line. It then writes command lines and compares the
// replies read back with the board state fetched over the control socket. That state is a JSON
// object: "universe" holds channel values at index channel minus one, "changedAt" holds change
// times, and "counts" tallies lines by kind. After the ready line, each command gets one reply
// line in order, so each readLine pairs with the command written before it.
constexpr const char* kReady = "Ravelle DMX bridge ready";

TEST(SerialPort, EveryOpenBootsTheBoard) {
  // A 250 ms boot leaves room for the 120 ms read below to show that the ready line is held back;
  // the session's default of 50 ms would be too short to tell.
  SimSession s({"--boot-ms", "250"});
  ASSERT_TRUE(s.ready());
  JsonValue before = s.state();
  EXPECT_FALSE(before["open"].asBool());
  // Starting the sim alone does not boot the board; only an open does.
  EXPECT_EQ(before["counts"]["boots"].asNumber(), 0);

  for (int session = 1; session <= 2; ++session) {
    SCOPED_TRACE("open " + std::to_string(session));
    HostPort port(s.info().path);
    ASSERT_TRUE(port.isOpen());
    // Sent while the board is resetting: ignored, never answered.
    ASSERT_TRUE(port.writeAll("C3:9\n"));
    EXPECT_FALSE(port.readLine(120ms)) << "the ready line came before the boot time";
    EXPECT_EQ(port.readLine(3s), kReady);
    JsonValue st = s.state();
    EXPECT_TRUE(st["open"].asBool());
    EXPECT_TRUE(st["booted"].asBool());
    EXPECT_EQ(st["counts"]["boots"].asNumber(), session);
    EXPECT_EQ(st["counts"]["opens"].asNumber(), session);
    // In the second pass, channel 1 was left at 9 by the first pass and C3:9 was sent during the
    // reset, so both zeros show that the new boot cleared the values and dropped that line.
    EXPECT_EQ(st["universe"][2].asNumber(), 0);  // channel 3
    EXPECT_EQ(st["universe"][0].asNumber(), 0) << "the boot did not black out channel 1";

    ASSERT_TRUE(port.writeAll("C1:9\n"));
    EXPECT_EQ(port.readLine(), "OK");
    EXPECT_EQ(s.channel(1), 9);
    port.close();
    // Waiting for the sim to see the close keeps the next pass from opening while the old session
    // is still live.
    EXPECT_TRUE(waitUntil([&] { return !s.state()["open"].asBool(); }));
  }
  // Closing is not a reset: the board keeps its last values.
  EXPECT_EQ(s.channel(1), 9);
}

// A line to send, the exact reply expected, and an optional check on the state fetched after that
// reply; a null check tests the reply only.
struct LineStep {
  std::string line;
  std::string reply;
  std::function<void(const JsonValue&)> check;
};

// Channels are 1-based and the array is 0-based, so channel 20 reads index 19.
int channelOf(const JsonValue& state, int ch) {
  return static_cast<int>(state["universe"][static_cast<size_t>(ch - 1)].asNumber());
}

TEST(SerialPort, CommandsAndTheirAcknowledgements) {
  SimSession s;
  ASSERT_TRUE(s.ready());
  HostPort port(s.info().path);
  ASSERT_EQ(port.readLine(), kReady);

  // The steps build on one another. Z36 changes the frame that the next "?" reports, X must clear
  // what A255 set, and the "bad" counts are cumulative, so they read 1 after "hello" and 2 after
  // "C5". "B1:2\r" shows that a trailing carriage return is still accepted.
  const std::vector<LineStep> steps = {
      {"?", "ID Ravelle-DMX-bridge frame=512 max=512",
       [](const JsonValue& st) { EXPECT_EQ(st["counts"]["ping"].asNumber(), 1); }},
      {"Z36", "OK", [](const JsonValue& st) { EXPECT_EQ(st["frame"].asNumber(), 36); }},
      {"?", "ID Ravelle-DMX-bridge frame=36 max=512", nullptr},
      {"B1:128,128,15,0,255,255,0,0,0", "OK",
       [](const JsonValue& st) {
         // The values land on consecutive channels starting at the channel before the colon.
         const std::vector<int> want{128, 128, 15, 0, 255, 255, 0, 0, 0};
         for (int ch = 1; ch <= 9; ++ch) EXPECT_EQ(channelOf(st, ch), want[static_cast<size_t>(ch - 1)]) << ch;
         EXPECT_EQ(st["counts"]["bulk"].asNumber(), 1);
       }},
      {"C5:15", "OK", [](const JsonValue& st) { EXPECT_EQ(channelOf(st, 5), 15); }},
      {"C20:300", "OK", [](const JsonValue& st) { EXPECT_EQ(channelOf(st, 20), 255); }},
      {"A255", "OK",
       [](const JsonValue& st) {
         // A255 is checked at the first and the last of the 512 channels.
         EXPECT_EQ(channelOf(st, 1), 255);
         EXPECT_EQ(channelOf(st, 512), 255);
       }},
      {"X", "OK",
       [](const JsonValue& st) {
         // Channel 20 also reads 0 here, though C20:300 left it at 255.
         for (int ch = 1; ch <= 512; ++ch) EXPECT_EQ(channelOf(st, ch), 0) << ch;
       }},
      {"B1:2\r", "OK", [](const JsonValue& st) { EXPECT_EQ(channelOf(st, 1), 2); }},
      {"hello", "ERR", [](const JsonValue& st) { EXPECT_EQ(st["counts"]["bad"].asNumber(), 1); }},
      {"C5", "ERR", [](const JsonValue& st) { EXPECT_EQ(st["counts"]["bad"].asNumber(), 2); }},
  };
  // The state is fetched only after the reply arrives, so the check sees the effect of that
  // command.
  for (const LineStep& step : steps) {
    SCOPED_TRACE(step.line);
    ASSERT_TRUE(port.writeAll(step.line + "\n"));
    EXPECT_EQ(port.readLine(), step.reply);
    if (step.check) step.check(s.state());
  }
  const JsonValue st = s.state();
  // Each of the 11 steps counts as a line, the rejected ones included.
  EXPECT_EQ(st["counts"]["lines"].asNumber(), static_cast<double>(steps.size()));
  // Only the two well-formed C lines count as set; the bare "C5" counts as bad.
  EXPECT_EQ(st["counts"]["set"].asNumber(), 2);
  EXPECT_EQ(st["counts"]["all"].asNumber(), 1);
  EXPECT_EQ(st["counts"]["blackout"].asNumber(), 1);
  EXPECT_EQ(st["counts"]["frame"].asNumber(), 1);
}

TEST(SerialPort, ChangeTimesAreOnTheMonotonicClock) {
  SimSession s;
  ASSERT_TRUE(s.ready());
  HostPort port(s.info().path);
  ASSERT_EQ(port.readLine(), kReady);
  const double before = nowMillis();
  ASSERT_TRUE(port.writeAll("C7:99\n"));
  ASSERT_EQ(port.readLine(), "OK");
  const double after = nowMillis();
  // Index 6 is channel 7; its time must fall between readings of the test's steady clock, in
  // milliseconds since that clock's epoch.
  const double changed = s.state()["changedAt"][6].asNumber();
  EXPECT_GE(changed, before);
  EXPECT_LE(changed, after);
}

TEST(SerialPort, OldFirmwareDropsChannelsAboveItsCeiling) {
  SimSession s({"--max", "128"});
  ASSERT_TRUE(s.ready());
  HostPort port(s.info().path);
  ASSERT_EQ(port.readLine(), kReady);
  ASSERT_TRUE(port.writeAll("?\nB127:1,2,3,4\nC200:5\nA77\n"));
  EXPECT_EQ(port.readLine(), "ID Ravelle-DMX-bridge frame=128 max=128");
  // B127 reaches past 128, C200 lies wholly above it, and both are still acknowledged.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(port.readLine(), "OK");
  const JsonValue st = s.state();
  EXPECT_EQ(st["max"].asNumber(), 128);
  EXPECT_EQ(channelOf(st, 128), 77);
  // A changedAt of 0 shows that these channels were never written at all, not merely written with
  // 0.
  for (int ch = 129; ch <= 512; ++ch) {
    EXPECT_EQ(channelOf(st, ch), 0) << ch;
    EXPECT_EQ(st["changedAt"][static_cast<size_t>(ch - 1)].asNumber(), 0) << ch;
  }
}

TEST(SerialPort, SilentBoardSendsNothingButStillActs) {
  SimSession s;
  ASSERT_TRUE(s.ready());
  ASSERT_EQ(s.control().command("silent on")->asObject().at("ok").asBool(), true);
  HostPort port(s.info().path);
  // A silent board sends no ready line, so the test waits on the booted flag instead.
  ASSERT_TRUE(waitUntil([&] { return s.state()["booted"].asBool(); }));
  ASSERT_TRUE(port.writeAll("?\nC1:5\nbad\n"));
  // No reply can mark when the three lines are done, so the line count stands in for them.
  ASSERT_TRUE(waitUntil([&] { return s.count("lines") == 3; }));
  EXPECT_EQ(port.readFor(200ms), "");
  EXPECT_EQ(s.channel(1), 5);
  EXPECT_TRUE(s.state()["silent"].asBool());

  ASSERT_TRUE(s.control().command("silent off"));
  ASSERT_TRUE(port.writeAll("?\n"));
  EXPECT_EQ(port.readLine(), "ID Ravelle-DMX-bridge frame=512 max=512");
}

TEST(SerialPort, RebootIsABrownOutOnTheOpenPort) {
  SimSession s({"--boot-ms", "150"});
  ASSERT_TRUE(s.ready());
  HostPort port(s.info().path);
  ASSERT_EQ(port.readLine(), kReady);
  // The frame and channel 1 are moved off their defaults so the checks after the reboot can see
  // them restored.
  ASSERT_TRUE(port.writeAll("Z40\nC1:9\n"));
  ASSERT_EQ(port.readLine(), "OK");
  ASSERT_EQ(port.readLine(), "OK");

  ASSERT_TRUE(s.control().command("reboot")->asObject().at("ok").asBool());
  ASSERT_TRUE(port.writeAll("C2:9\n"));  // lost in the reset
  // The ready line comes again on the same open descriptor, with no reopen.
  EXPECT_EQ(port.readLine(), kReady);
  const JsonValue st = s.state();
  EXPECT_EQ(channelOf(st, 1), 0);
  EXPECT_EQ(channelOf(st, 2), 0);
  EXPECT_EQ(st["frame"].asNumber(), 512);
  // Two boots against one open: the reboot boots without a new open.
  EXPECT_EQ(st["counts"]["boots"].asNumber(), 2);
  EXPECT_EQ(st["counts"]["opens"].asNumber(), 1);
}

TEST(SerialPort, RepliesArriveWholeAndInOrder) {
  SimSession s;
  ASSERT_TRUE(s.ready());
  HostPort port(s.info().path);
  ASSERT_EQ(port.readLine(), kReady);
  std::string burst;
  // 300 lines go out in a single write, so the replies must come back in the order the lines were
  // sent.
  for (int i = 0; i < 100; ++i) burst += "?\nC1:1\nnope\n";
  ASSERT_TRUE(port.writeAll(burst));
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(port.readLine(), "ID Ravelle-DMX-bridge frame=512 max=512") << i;
    ASSERT_EQ(port.readLine(), "OK") << i;
    ASSERT_EQ(port.readLine(), "ERR") << i;
  }
}

TEST(SerialPort, StaleRepliesAreNotReadByTheNextUser) {
  SimSession s;
  ASSERT_TRUE(s.ready());
  {
    HostPort first(s.info().path);
    ASSERT_EQ(first.readLine(), kReady);
    // Replies this user never reads.
    ASSERT_TRUE(first.writeAll("?\n?\n?\n"));
    // Waiting for three pings ensures their replies were produced before the port closes.
    ASSERT_TRUE(waitUntil([&] { return s.count("ping") == 3; }));
  }
  // The second open must come after the sim has seen the first close.
  ASSERT_TRUE(waitUntil([&] { return !s.state()["open"].asBool(); }));
  HostPort second(s.info().path);
  // The first line must be the ready line, not an ID reply left over from the first user.
  EXPECT_EQ(second.readLine(), kReady);
}

}  // namespace
}  // namespace rv::sim::test
