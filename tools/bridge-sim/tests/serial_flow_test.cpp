// How bytes move on the serial side: the line rate, a stalled board holding
// the writer, and bytes lost or damaged on the line.

#include <gtest/gtest.h>

#include <ostream>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include "sim_harness.h"

namespace rv::sim::test {
namespace {

constexpr const char* kReady = "Ravelle DMX bridge ready";

// A writer that offers far more than the line carries, in small writes a
// couple of milliseconds apart, as a host that outruns the wire would.
class EagerWriter {
 public:
  explicit EagerWriter(HostPort& port) : port_(port) {
    for (int i = 0; i < 26; ++i) chunk_ += "C1:1\n";
  }

  // Writes for `span`; returns the bytes the port accepted.
  long runFor(std::chrono::milliseconds span) {
    long accepted = 0;
    const auto end = TestClock::now() + span;
    while (TestClock::now() < end) {
      const ssize_t n = write(port_.fd(), chunk_.data() + offset_, chunk_.size() - offset_);
      if (n > 0) {
        accepted += n;
        offset_ = (offset_ + static_cast<size_t>(n)) % chunk_.size();
      }
      drainReplies();
      std::this_thread::sleep_for(2ms);
    }
    return accepted;
  }

  // Whether the port takes a byte within `limit`.
  bool hasRoomWithin(std::chrono::milliseconds limit) {
    pollfd p{port_.fd(), POLLOUT, 0};
    return poll(&p, 1, static_cast<int>(limit.count())) == 1 && (p.revents & POLLOUT);
  }

  void drainReplies() {
    char sink[4096];
    while (read(port_.fd(), sink, sizeof sink) > 0) {
    }
  }

 private:
  HostPort& port_;
  std::string chunk_;
  size_t offset_ = 0;
};

TEST(SerialFlow, InputIsTakenNoFasterThanTheLineRate) {
  SimSession s;
  ASSERT_TRUE(s.ready());
  HostPort port(s.info().path);
  ASSERT_EQ(port.readLine(), kReady);
  EagerWriter writer(port);
  writer.runFor(300ms);  // fills the board's buffer

  const double takenBefore = s.count("bytes");
  const auto start = TestClock::now();
  const long accepted = writer.runFor(1000ms);
  const double seconds = std::chrono::duration<double>(TestClock::now() - start).count();
  const double taken = s.count("bytes") - takenBefore;

  // Loose bounds: this is the fake's behaviour, not a performance figure.
  EXPECT_LE(accepted / seconds, 12500.0);
  EXPECT_GE(accepted / seconds, 8000.0);
  EXPECT_LE(taken / seconds, 12500.0);
  EXPECT_GE(taken / seconds, 8000.0);
}

TEST(SerialFlow, StalledBoardHoldsTheWriterWithinAFewKilobytes) {
  SimSession s;
  ASSERT_TRUE(s.ready());
  HostPort port(s.info().path);
  ASSERT_EQ(port.readLine(), kReady);
  EagerWriter writer(port);
  writer.runFor(200ms);

  ASSERT_TRUE(s.control().command("stall on")->asObject().at("ok").asBool());
  const long acceptedWhileStalled = writer.runFor(500ms);
  EXPECT_LE(acceptedWhileStalled, 4096);
  EXPECT_FALSE(writer.hasRoomWithin(500ms)) << "a write could still go through";
  const double taken = s.count("bytes");
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(s.count("bytes"), taken) << "a stalled board kept reading";
  EXPECT_TRUE(s.state()["stalled"].asBool());

  ASSERT_TRUE(s.control().command("stall off"));
  EXPECT_TRUE(writer.hasRoomWithin(1500ms));
  EXPECT_GT(writer.runFor(300ms), 0);
  EXPECT_GT(s.count("bytes"), taken);
}

struct LineNoiseCase {
  const char* name;
  const char* setting;
  int minBlackouts;
  int maxBlackouts;
};

// Test listings show the case by its name rather than as raw bytes.
void PrintTo(const LineNoiseCase& c, std::ostream* os) { *os << c.name; }

class SerialLineNoise : public ::testing::TestWithParam<LineNoiseCase> {};

// 1000 blackout lines through a noisy line. A dropped byte or a flipped bit
// never turns "X" or "\n" into the other, so each blackout counted is a line
// that arrived intact along with the line feed before it: about 22% of them
// with half the bytes dropped, 12.5% with half of them damaged.
TEST_P(SerialLineNoise, DamagesTheGivenShareOfBytes) {
  const LineNoiseCase& c = GetParam();
  SimSession s;
  ASSERT_TRUE(s.ready());
  HostPort port(s.info().path);
  ASSERT_EQ(port.readLine(), kReady);
  ASSERT_TRUE(s.control().command(c.setting)->asObject().at("ok").asBool());

  std::string lines;
  for (int i = 0; i < 1000; ++i) lines += "X\n";
  ASSERT_TRUE(port.writeAll(lines, 5s));
  ASSERT_TRUE(waitUntil([&] {
    port.readFor(1ms);
    return s.count("bytes") == 2000;
  }, 5s));
  const double blackouts = s.count("blackout");
  EXPECT_GE(blackouts, c.minBlackouts);
  EXPECT_LE(blackouts, c.maxBlackouts);
}

INSTANTIATE_TEST_SUITE_P(Settings, SerialLineNoise,
                         ::testing::Values(LineNoiseCase{"Clean", "drop 0", 1000, 1000},
                                           LineNoiseCase{"DropAll", "drop 1", 0, 0},
                                           LineNoiseCase{"DropHalf", "drop 0.5", 50, 700},
                                           LineNoiseCase{"CorruptAll", "corrupt 1", 0, 0},
                                           LineNoiseCase{"CorruptHalf", "corrupt 0.5", 40, 400},
                                           LineNoiseCase{"SwitchedOff", "corrupt 0", 1000, 1000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SerialFlow, NoiseSettingsShowInStateAndSwitchOff) {
  SimSession s;
  ASSERT_TRUE(s.ready());
  HostPort port(s.info().path);
  ASSERT_EQ(port.readLine(), kReady);
  ASSERT_TRUE(s.control().command("drop 1"));
  ASSERT_TRUE(s.control().command("corrupt 0.25"));
  JsonValue st = s.state();
  EXPECT_EQ(st["drop"].asNumber(), 1);
  EXPECT_EQ(st["corrupt"].asNumber(), 0.25);
  ASSERT_TRUE(port.writeAll("?\n"));
  EXPECT_FALSE(port.readLine(300ms));

  ASSERT_TRUE(s.control().command("drop 0"));
  ASSERT_TRUE(s.control().command("corrupt 0"));
  ASSERT_TRUE(port.writeAll("\n?\n"));
  EXPECT_EQ(port.readLine(), "ID Ravelle-DMX-bridge frame=512 max=512");
}

}  // namespace
}  // namespace rv::sim::test
