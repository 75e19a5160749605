// The OLA road's plain logic: the frame the page's lines make, the pacing of
// frames to olad on a clock the tests move by hand, and OLA's address.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/ola_frame.h"

namespace rv {
namespace {

using Clock = OlaPacer::Clock;
using std::chrono::milliseconds;

// Each body is fed in order to one frame. Channels in expect are numbered from 1.
struct FrameCase {
  const char* name;
  std::vector<std::string> bodies;
  std::vector<std::pair<int, int>> expect;  // channel, value
};

class DmxFrameLines : public ::testing::TestWithParam<FrameCase> {};

TEST_P(DmxFrameLines, SetsTheChannelsTheBridgeWould) {
  DmxFrame frame;
  for (const auto& body : GetParam().bodies) frame.takeLines(body);
  for (const auto& [channel, value] : GetParam().expect) {
    // Channel numbers start at 1 and indexes at 0, hence channel - 1.
    EXPECT_EQ(frame.values()[static_cast<std::size_t>(channel - 1)], value) << "channel " << channel;
  }
}

// In these cases, "B<start>:v,…" sets a run of channels from start, and a run past 512 is cut at
// 512. "C<n>:v" sets one channel, "A<v>" sets every channel and "X" sets them all to 0. "?" and
// "Z1" change nothing. A line naming channel 0 or 600, or a start that is not a number, is
// skipped. A last line without a newline is still applied.
INSTANTIATE_TEST_SUITE_P(
    Lines, DmxFrameLines,
    ::testing::Values(
        FrameCase{"bulk", {"B3:10,20,30\n"}, {{2, 0}, {3, 10}, {4, 20}, {5, 30}, {6, 0}}},
        FrameCase{"bulkPastTheEnd", {"B510:1,2,3,4,5\n"}, {{510, 1}, {511, 2}, {512, 3}}},
        FrameCase{"setChannel", {"C512:255\n"}, {{512, 255}, {511, 0}}},
        FrameCase{"allThenBlackout", {"A77\n", "X\n"}, {{1, 0}, {256, 0}, {512, 0}}},
        FrameCase{"all", {"A77\n"}, {{1, 77}, {512, 77}}},
        FrameCase{"pingAndFrameLengthChangeNothing", {"B1:9\n?\nZ1\n"}, {{1, 9}}},
        FrameCase{"malformedLinesAreSkipped", {"B0:5\nC600:9\nBx:1\nB2:7"}, {{1, 0}, {2, 7}}},
        FrameCase{"crAndSpacesTrimmed", {" B1:4,5 \r\n"}, {{1, 4}, {2, 5}}},
        FrameCase{"severalLinesOneBody", {"B1:1\nB2:2\nC3:3\n"}, {{1, 1}, {2, 2}, {3, 3}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Rewriting a value a channel already holds, or sending a ping, leaves the version alone. Only a
// new value moves it on.
TEST(DmxFrame, CountsOnlyRealChanges) {
  DmxFrame frame;
  frame.takeLines("B1:5\n");
  const auto first = frame.version();
  frame.takeLines("B1:5\n?\n");
  EXPECT_EQ(frame.version(), first);
  frame.takeLines("B1:6\n");
  EXPECT_GT(frame.version(), first);
}

// A fresh pacer sends at once, even at time zero with version 0.
TEST(OlaPacer, FirstFrameGoesAtOnce) {
  OlaPacer pacer;
  EXPECT_TRUE(pacer.sendDue(Clock::time_point{}, 0));
}

struct PaceCase {
  const char* name;
  int sinceLastMs;
  bool changed;
  bool due;
};

class OlaPacerTimes : public ::testing::TestWithParam<PaceCase> {};

// The last send is at t0 with version 7. Asking with 8 means the frame changed since.
TEST_P(OlaPacerTimes, SendsChangesAt44AndRepeatsEverySecond) {
  const auto t0 = Clock::time_point{} + std::chrono::hours(1);
  OlaPacer pacer;
  pacer.sent(t0, 7);
  const auto& c = GetParam();
  EXPECT_EQ(pacer.sendDue(t0 + milliseconds(c.sinceLastMs), c.changed ? 8 : 7), c.due);
}

// Worked numbers: a changed frame is held at 22 ms and sent at 23 ms, so the gap lies between the
// two, near 1000/23 ≈ 43.5 frames a second. An unchanged frame waits until 1000 ms.
INSTANTIATE_TEST_SUITE_P(
    Times, OlaPacerTimes,
    ::testing::Values(PaceCase{"changeTooSoon", 10, true, false}, PaceCase{"changeJustBeforeTheGap", 22, true, false},
                      PaceCase{"changeAfterTheGap", 23, true, true}, PaceCase{"sameFrameSoon", 23, false, false},
                      PaceCase{"sameFrameBeforeASecond", 999, false, false},
                      PaceCase{"sameFrameAfterASecond", 1000, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// nextSend gives last send plus kRefresh for the same version, and last send plus kMinGap for a
// new one. forget() drops the last send, so the next frame is due at once.
TEST(OlaPacer, NextSendFollowsTheFrame) {
  const auto t0 = Clock::time_point{} + std::chrono::hours(1);
  OlaPacer pacer;
  pacer.sent(t0, 1);
  EXPECT_EQ(pacer.nextSend(1), t0 + OlaPacer::kRefresh);
  EXPECT_EQ(pacer.nextSend(2), t0 + OlaPacer::kMinGap);
  pacer.forget();
  EXPECT_TRUE(pacer.sendDue(t0 + milliseconds(1), 1));
}

// A new version arrives every millisecond. The first send is at t0 and each later one must wait
// out the gap, so a second holds 43 or 44 sends.
TEST(OlaPacer, AChangeStormStaysAt44FramesASecond) {
  const auto t0 = Clock::time_point{} + std::chrono::hours(1);
  OlaPacer pacer;
  int frames = 0;
  // A new value every millisecond for a second.
  for (int ms = 0; ms < 1000; ++ms) {
    const auto now = t0 + milliseconds(ms);
    const auto version = static_cast<std::uint64_t>(ms + 1);
    if (pacer.sendDue(now, version)) {
      pacer.sent(now, version);
      ++frames;
    }
  }
  EXPECT_GE(frames, 43);
  EXPECT_LE(frames, 44);
}

struct AddressCase {
  const char* name;
  const char* text;
  // A port of 0 marks a text that must be refused. For those rows only a non-empty error is
  // checked.
  int port;  // 0 when refused
};

class OlaAddressText : public ::testing::TestWithParam<AddressCase> {};

TEST_P(OlaAddressText, ReadsLocalAddressesOnly) {
  const auto parsed = parseOlaAddress(GetParam().text);
  if (GetParam().port == 0) {
    EXPECT_FALSE(parsed.error.empty());
  } else {
    EXPECT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.port, GetParam().port);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, OlaAddressText,
    ::testing::Values(AddressCase{"default", "localhost:9010", 9010}, AddressCase{"loopback", "127.0.0.1:19010", 19010},
                      AddressCase{"noPort", "localhost", 9010}, AddressCase{"spaces", " localhost:9011 ", 9011},
                      AddressCase{"otherHost", "10.0.0.2:9010", 0}, AddressCase{"portZero", "localhost:0", 0},
                      AddressCase{"portTooBig", "localhost:70000", 0}, AddressCase{"portText", "localhost:abc", 0},
                      AddressCase{"emptyPort", "localhost:", 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rv
