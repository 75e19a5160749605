// The board's line parser and universe, fed byte by byte without a port.

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "bridge_firmware.h"

namespace rv::sim {
namespace {

// Tests BridgeFirmware directly, with no port or timers. feed hands the firmware one byte at a
// time at a chosen time in milliseconds and gathers each reply and each applied command. Most
// tests start from bootedFirmware, because a firmware answers nothing until boot and finishBoot
// have both run. The parameterized table checks one line per case against a universe first set to
// 7 everywhere. The other tests cover counts, a lower channel ceiling, reboot, power-off, change
// times, line length and watch events.
struct Fed {
  std::vector<std::string> replies;
  std::vector<AppliedCommand> applied;
};

// receive returns a value only when a byte ends a line the firmware answers. The applied part is
// present only for lines that make a watch event, so the ping's reply comes with no applied part.
Fed feed(BridgeFirmware& fw, const std::string& bytes, double atMs = 1000.0) {
  Fed out;
  for (const char c : bytes) {
    if (auto outcome = fw.receive(static_cast<uint8_t>(c), atMs)) {
      out.replies.push_back(outcome->reply);
      if (outcome->applied) out.applied.push_back(*outcome->applied);
    }
  }
  return out;
}

// boot starts a boot and finishBoot ends it at once, skipping the wait the sim times with its boot
// timer.
BridgeFirmware bootedFirmware(int max = kChannels) {
  BridgeFirmware fw(max);
  fw.boot(1.0);
  fw.finishBoot();
  return fw;
}

// Channels are numbered from 1 and the universe array from 0.
int ch(const BridgeFirmware& fw, int channel) { return fw.universe()[static_cast<size_t>(channel - 1)]; }

struct CommandCase {
  const char* name;
  std::string line;
  std::string reply;
  std::vector<std::pair<int, int>> channels;  // channel -> value afterwards (all start at 7)
  int frame;                                  // frame afterwards (starts at 512)
};

// Test listings show the case by its name rather than as raw bytes.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

class FirmwareCommands : public ::testing::TestWithParam<CommandCase> {};

TEST_P(FirmwareCommands, ReplyAndEffect) {
  const CommandCase& c = GetParam();
  BridgeFirmware fw = bootedFirmware();
  // A7 first sets every channel to 7, so a channel still at 7 afterwards shows the line left it
  // alone. Testing for 0 could not tell an untouched channel from one that was set, because boot
  // blacks everything out.
  feed(fw, "A7\n");
  // Each case must give exactly one reply for its one line.
  const Fed fed = feed(fw, c.line + "\n");
  ASSERT_EQ(fed.replies.size(), 1u);
  EXPECT_EQ(fed.replies[0], c.reply);
  for (const auto& [channel, value] : c.channels) EXPECT_EQ(ch(fw, channel), value) << "channel " << channel;
  EXPECT_EQ(fw.frame(), c.frame);
}

// The rows set out the rules. The frame is held to the range 1 to max, and values are clamped to 0
// to 255. A non-numeric value reads as 0 and a trailing suffix is cut off, so B10:300,-5,abc,12x
// sets channel 10 to 255, 11 to 0, 12 to 0 and 13 to 12. An empty value between commas makes the
// whole line ERR with nothing written. Bulk values past channel 512 and a set on a huge channel
// are dropped but still answered OK. A trailing carriage return is ignored.
INSTANTIATE_TEST_SUITE_P(
    Lines, FirmwareCommands,
    ::testing::Values(
        CommandCase{"Ping", "?", "ID Ravelle-DMX-bridge frame=512 max=512", {{1, 7}}, 512},
        CommandCase{"Frame", "Z36", "OK", {{1, 7}}, 36},
        CommandCase{"FrameZeroHeldToOne", "Z0", "OK", {}, 1},
        CommandCase{"FrameHeldToMax", "Z9999", "OK", {}, 512},
        CommandCase{"Bulk", "B1:128,128,15,0,255", "OK", {{1, 128}, {2, 128}, {3, 15}, {4, 0}, {5, 255}, {6, 7}}, 512},
        CommandCase{"BulkValuesClamped", "B10:300,-5,abc,12x", "OK", {{10, 255}, {11, 0}, {12, 0}, {13, 12}}, 512},
        CommandCase{"BulkRunsOffTheEnd", "B511:1,2,3,4", "OK", {{510, 7}, {511, 1}, {512, 2}}, 512},
        CommandCase{"Set", "C5:15", "OK", {{4, 7}, {5, 15}, {6, 7}}, 512},
        CommandCase{"SetLastChannel", "C512:9", "OK", {{512, 9}}, 512},
        CommandCase{"SetHugeChannelDropped", "C99999999999:9", "OK", {{512, 7}}, 512},
        CommandCase{"SetValueClamped", "C5:999", "OK", {{5, 255}}, 512},
        CommandCase{"All", "A255", "OK", {{1, 255}, {512, 255}}, 512},
        CommandCase{"Blackout", "X", "OK", {{1, 0}, {300, 0}, {512, 0}}, 512},
        CommandCase{"CarriageReturnIgnored", "C5:20\r", "OK", {{5, 20}}, 512},
        CommandCase{"Unknown", "Q", "ERR", {{1, 7}}, 512},
        CommandCase{"LowerCase", "c5:1", "ERR", {{5, 7}}, 512},
        CommandCase{"BulkWithoutColon", "B1", "ERR", {{1, 7}}, 512},
        CommandCase{"BulkWithoutValues", "B1:", "ERR", {{1, 7}}, 512},
        CommandCase{"BulkEmptyValueChangesNothing", "B1:5,,6", "ERR", {{1, 7}, {2, 7}, {3, 7}}, 512},
        CommandCase{"BulkChannelZero", "B0:5", "ERR", {{1, 7}}, 512},
        CommandCase{"BulkChannelNotANumber", "Bx:5", "ERR", {{1, 7}}, 512},
        CommandCase{"SetChannelZero", "C0:5", "ERR", {{1, 7}}, 512},
        CommandCase{"SetWithoutValue", "C5:", "ERR", {{5, 7}}, 512},
        CommandCase{"AllWithoutValue", "A", "ERR", {{1, 7}}, 512},
        CommandCase{"FrameNotANumber", "Zx", "ERR", {}, 512},
        CommandCase{"BlackoutWithArgument", "X1", "ERR", {{1, 7}}, 512},
        CommandCase{"DoublePing", "??", "ERR", {{1, 7}}, 512}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Firmware, CountsEachKindAndBadLines) {
  BridgeFirmware fw = bootedFirmware();
  // Eight non-empty lines go in: each kind once, bulk twice and one bad line. The final empty line
  // counts neither as a line nor as bad, and the one boot comes from bootedFirmware.
  feed(fw, "?\nZ10\nB1:1\nB2:2\nC3:3\nA4\nX\nnope\n\n");
  const FirmwareCounts& c = fw.counts();
  EXPECT_EQ(c.lines, 8u);  // the empty line is not one
  EXPECT_EQ(c.ping, 1u);
  EXPECT_EQ(c.frame, 1u);
  EXPECT_EQ(c.bulk, 2u);
  EXPECT_EQ(c.set, 1u);
  EXPECT_EQ(c.all, 1u);
  EXPECT_EQ(c.blackout, 1u);
  EXPECT_EQ(c.bad, 1u);
  EXPECT_EQ(c.boots, 1u);
}

TEST(Firmware, OldFirmwareDropsChannelsAboveItsCeiling) {
  BridgeFirmware fw = bootedFirmware(128);
  // With max 128 the frame is held to 128, and the bulk write keeps only channels 126 to 128. The
  // set on channel 129 is answered OK but changes nothing, and A200 fills only channels 1 to 128.
  const Fed fed = feed(fw, "?\nB126:1,2,3,4,5\nC129:9\nA200\nZ300\n?\n");
  ASSERT_EQ(fed.replies.size(), 6u);
  EXPECT_EQ(fed.replies[0], "ID Ravelle-DMX-bridge frame=128 max=128");
  EXPECT_EQ(fed.replies[1], "OK");
  EXPECT_EQ(fed.replies[2], "OK");
  for (int channel = 1; channel <= 128; ++channel) EXPECT_EQ(ch(fw, channel), 200);
  for (int channel = 129; channel <= kChannels; ++channel) {
    EXPECT_EQ(ch(fw, channel), 0) << channel;
    // Channels past the ceiling keep 0 and a change time of 0, the value for a channel that never
    // changed.
    EXPECT_EQ(fw.changedAt()[static_cast<size_t>(channel - 1)], 0.0) << channel;
  }
  EXPECT_EQ(fw.frame(), 128);
  EXPECT_EQ(fed.replies[5], "ID Ravelle-DMX-bridge frame=128 max=128");
  // The watch stream shows only what the universe took.
  ASSERT_EQ(fed.applied.size(), 4u);
  EXPECT_EQ(fed.applied[0].cmd, "B");
  // Of five bulk values starting at channel 126, only three fit under the ceiling of 128.
  EXPECT_EQ(fed.applied[0].values, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(fed.applied[1].cmd, "C");
  // The set above the ceiling still makes an event, but with an empty value list.
  EXPECT_EQ(fed.applied[1].start, 129);
  EXPECT_TRUE(fed.applied[1].values->empty());
}

TEST(Firmware, BootBlacksOutAndIgnoresLinesUntilReady) {
  BridgeFirmware fw = bootedFirmware();
  // At 100 ms the frame becomes 20 and channel 5 becomes 90, so the boot below has something to
  // reset.
  feed(fw, "Z20\nC5:90\n", 100.0);
  EXPECT_EQ(fw.changedAt()[4], 100.0);

  // The boot at 200 ms blacks out: channel 5 drops to 0 and takes the boot's time as its change
  // time. Channel 6 already held 0, so it keeps 0, and the frame returns to 512.
  const AppliedCommand boot = fw.boot(200.0);
  EXPECT_EQ(boot.cmd, "boot");
  EXPECT_EQ(ch(fw, 5), 0);
  EXPECT_EQ(fw.changedAt()[4], 200.0);
  EXPECT_EQ(fw.changedAt()[5], 0.0);  // never changed: still 0
  EXPECT_EQ(fw.frame(), 512);
  EXPECT_TRUE(fw.booting());
  EXPECT_FALSE(fw.booted());

  // A whole line and the head of another arrive while booting.
  EXPECT_TRUE(feed(fw, "C6:1\nC7:", 250.0).replies.empty());
  EXPECT_EQ(ch(fw, 6), 0);
  fw.finishBoot();
  // The tail after the boot is a line of its own, and a bad one.
  const Fed fed = feed(fw, "5\nC8:3\n", 300.0);
  EXPECT_EQ(fed.replies, (std::vector<std::string>{"ERR", "OK"}));
  EXPECT_EQ(ch(fw, 7), 0);
  EXPECT_EQ(ch(fw, 8), 3);
  // boots reaches 2: one from bootedFirmware and one from this reboot.
  EXPECT_EQ(fw.counts().boots, 2u);
}

TEST(Firmware, HearsNothingBeforeItsFirstBootOrWhenUnplugged) {
  // A firmware that was never booted answers nothing. After powerOff it answers nothing too, and
  // the set is not applied.
  BridgeFirmware fresh(kChannels);
  EXPECT_TRUE(feed(fresh, "C1:5\n").replies.empty());
  BridgeFirmware fw = bootedFirmware();
  fw.powerOff();
  EXPECT_FALSE(fw.booted());
  EXPECT_TRUE(feed(fw, "C1:5\n").replies.empty());
  EXPECT_EQ(ch(fw, 1), 0);
}

TEST(Firmware, ChangedAtMovesOnlyWhenAValueChanges) {
  BridgeFirmware fw = bootedFirmware();
  feed(fw, "C1:10\n", 500.0);
  // Writing the same value again at 600 ms leaves channel 1's time at 500. B1:10,0 writes 0 to
  // channel 2, which already held 0, so that channel's time stays 0.
  feed(fw, "C1:10\nB1:10,0\n", 600.0);
  EXPECT_EQ(fw.changedAt()[0], 500.0);
  EXPECT_EQ(fw.changedAt()[1], 0.0);
  feed(fw, "C1:11\n", 700.0);
  EXPECT_EQ(fw.changedAt()[0], 700.0);
}

TEST(Firmware, OverlongLineIsOneBadLine) {
  BridgeFirmware fw = bootedFirmware();
  std::string line = "B1:";
  while (line.size() <= BridgeFirmware::kMaxLineLength) line += "1,";
  line += "1";
  const Fed fed = feed(fw, line + "\nC2:2\n");
  // The overlong line gets a single ERR for the whole line, with nothing applied from it (channel
  // 1 stays 0) and one bad count. The next line is read normally.
  EXPECT_EQ(fed.replies, (std::vector<std::string>{"ERR", "OK"}));
  EXPECT_EQ(ch(fw, 1), 0);
  EXPECT_EQ(ch(fw, 2), 2);
  EXPECT_EQ(fw.counts().bad, 1u);
}

TEST(Firmware, LineAtTheLengthLimitIsRead) {
  BridgeFirmware fw = bootedFirmware();
  std::string line = "C1:";
  // Leading zeros pad the value so it still reads 42 while the line, newline not counted, is
  // exactly kMaxLineLength.
  line += std::string(BridgeFirmware::kMaxLineLength - line.size() - 2, '0');
  line += "42";
  ASSERT_EQ(line.size(), BridgeFirmware::kMaxLineLength);
  EXPECT_EQ(feed(fw, line + "\n").replies, (std::vector<std::string>{"OK"}));
  EXPECT_EQ(ch(fw, 1), 42);
}

TEST(Firmware, WatchEventsCarryWhatWasApplied) {
  BridgeFirmware fw = bootedFirmware();
  // The ping makes no event, so six lines give five events, each carrying the time passed to
  // receive.
  const Fed fed = feed(fw, "B3:1,2\nC4:300\nA9\nZ40\nX\n?\n", 42.5);
  ASSERT_EQ(fed.applied.size(), 5u);
  EXPECT_EQ(fed.applied[0].cmd, "B");
  EXPECT_EQ(fed.applied[0].start, 3);
  EXPECT_EQ(fed.applied[0].values, (std::vector<int>{1, 2}));
  EXPECT_EQ(fed.applied[0].atMs, 42.5);
  EXPECT_EQ(fed.applied[1].cmd, "C");
  EXPECT_EQ(fed.applied[1].start, 4);
  // C4:300 reports 255, the clamped value.
  EXPECT_EQ(fed.applied[1].values, (std::vector<int>{255}));
  EXPECT_EQ(fed.applied[2].cmd, "A");
  EXPECT_EQ(fed.applied[2].values, (std::vector<int>{9}));
  EXPECT_EQ(fed.applied[3].cmd, "Z");
  EXPECT_EQ(fed.applied[3].values, (std::vector<int>{40}));
  EXPECT_EQ(fed.applied[4].cmd, "X");
  // A blackout event carries no values at all, not an empty list.
  EXPECT_FALSE(fed.applied[4].values.has_value());
}

}  // namespace
}  // namespace rv::sim
