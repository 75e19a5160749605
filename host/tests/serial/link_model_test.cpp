// The universe model: taking the page's lines, and the batches the link
// thread writes from it.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "serial/link_model.h"

namespace rv {
namespace {

// Splits a batch into lines without their line feeds. A trailing piece with no line feed fails the
// test and is dropped.
std::vector<std::string> splitLines(const std::string& batch) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < batch.size()) {
    const auto feed = batch.find('\n', from);
    EXPECT_NE(feed, std::string::npos) << "every line of a batch ends with a line feed";
    if (feed == std::string::npos) break;
    lines.push_back(batch.substr(from, feed - from));
    from = feed + 1;
  }
  return lines;
}

// Every batch the link thread would write until there is no work left.
std::vector<std::string> drain(LinkModel& model) {
  std::vector<std::string> batches;
  // The guard caps the loop at 1000 batches, so a model that always reports work fails the test
  // instead of hanging it.
  for (int guard = 0; model.hasWork(); ++guard) {
    EXPECT_LT(guard, 1000) << "the model never runs out of work";
    if (guard >= 1000) break;
    batches.push_back(model.buildBatch());
    // Each batch built while hasWork() is true must carry something.
    EXPECT_FALSE(batches.back().empty());
  }
  return batches;
}

// Flattens every drained batch into one list of lines, in send order.
std::vector<std::string> drainLines(LinkModel& model) {
  std::vector<std::string> lines;
  for (const auto& batch : drain(model)) {
    for (auto& line : splitLines(batch)) lines.push_back(std::move(line));
  }
  return lines;
}

// How often each channel was written by the bulk lines among `lines`.
std::map<int, int> channelWrites(const std::vector<std::string>& lines) {
  // Only lines that parseBulkLine accepts count, with value k of a line starting at s counting for
  // channel s+k. For example, "B7:250,1" adds one write to channel 7 and one to channel 8.
  std::map<int, int> writes;
  for (const auto& line : lines) {
    if (const auto bulk = parseBulkLine(line)) {
      for (std::size_t k = 0; k < bulk->values.size(); ++k) ++writes[static_cast<int>(bulk->start) + static_cast<int>(k)];
    }
  }
  return writes;
}

// Builds "B<start>:v1,v2,...\n": start 7 with {250, 251} gives "B7:250,251\n".
std::string bulkLine(int start, const std::vector<int>& values) {
  std::string line = "B" + std::to_string(start) + ":";
  for (std::size_t i = 0; i < values.size(); ++i) line += (i ? "," : "") + std::to_string(values[i]);
  return line + "\n";
}

// A channel's value in the steady looks below: distinct, never 0 or 255.
int lookValue(int channel) { return 1 + channel % 200; }

// The page's re-send of four 9-channel fixtures at 1, 10, 19 and 28.
std::string fourFixtures(int (*value)(int) = lookValue) {
  // Each fixture line covers nine channels, so the four together cover channels 1 to 36 with no
  // gap.
  std::string body;
  for (int start : {1, 10, 19, 28}) {
    std::vector<int> values;
    for (int ch = start; ch < start + 9; ++ch) values.push_back(value(ch));
    body += bulkLine(start, values);
  }
  return body;
}

// A model whose bridge holds channels 1-36 of lookValue, frame length 36.
LinkModel steadyRig() {
  LinkModel model;
  model.takeLines("Z36\n" + fourFixtures());
  // Draining makes sent match want, so later batches show only what a test changes afterwards.
  drain(model);
  return model;
}

// A model whose bridge holds all 512 channels of lookValue.
LinkModel steadyUniverse() {
  LinkModel model;
  std::string body;
  // Eight lines of 64 channels, starting at 1, 65, ... and 449, cover 1 to 512.
  for (int start = 1; start <= 512; start += 64) {
    std::vector<int> values;
    for (int ch = start; ch < start + 64; ++ch) values.push_back(lookValue(ch));
    body += bulkLine(start, values);
  }
  model.takeLines(body);
  drain(model);
  return model;
}

TEST(LinkModel, StartsKnowingNothingAndSendsNothing) {
  LinkModel model;
  // A new model has the full frame, both cursors at channel 1, and -1 (unknown) for every
  // channel's want and sent.
  EXPECT_EQ(model.frameLength(), 512);
  EXPECT_EQ(model.scanCursor(), 1);
  EXPECT_EQ(model.refreshCursor(), 1);
  for (int ch = 1; ch <= 512; ++ch) {
    EXPECT_EQ(model.want(ch), -1);
    EXPECT_EQ(model.sent(ch), -1);
  }
  EXPECT_FALSE(model.hasWork());
  // A refresh step with no known channel creates no work.
  model.refreshStep();
  EXPECT_FALSE(model.hasWork());
  EXPECT_EQ(model.buildBatch(), "");
}

// One case for taking lines: the body fed in, the lines expected to wait for pass-through, the
// wants to check, and the expected frame length.
struct TakeCase {
  const char* name;
  std::string body;
  std::vector<std::string> pending;
  std::map<int, int> want;  // channels checked, with their expected want
  int frameLength = 512;
};

TEST(LinkModel, TakingLines) {
  // Worked expectations: "B1:10,,20" sets channel 1 to 10 and channel 2 to 20 and leaves 3
  // unknown; "B5:2.6" rounds to 3; "C512:+300" clamps to 255; a bare "Z" is not a frame length and
  // only passes through.
  const std::vector<TakeCase> cases = {
      {"bulk lines only update want", "B1:10,,20\nB5:2.6\n", {}, {{1, 10}, {2, 20}, {3, -1}, {5, 3}}},
      {"a bulk line that does not parse passes through", "B0:5\nB1:x\n", {"B0:5", "B1:x"}, {{1, -1}}},
      {"ends trimmed of spaces and returns only, empty lines skipped", " \r\n\n  X \r\n\tC1:2\n",
       {"X", "\tC1:2"}, {{1, 0}, {512, 0}}},
      {"a final piece without a line feed counts", "C5:15\nA7", {"C5:15", "A7"}, {{5, 7}, {1, 7}}},
      {"set-channel line past 512 changes no want", "C600:1", {"C600:1"}, {{1, -1}, {512, -1}}},
      {"set-channel line", "C512:+300\n", {"C512:+300"}, {{512, 255}, {511, -1}}},
      {"frame length 0 becomes 1", "Z0\n", {"Z0"}, {}, 1},
      {"frame length held to 512", "Z9000\n", {"Z9000"}, {}, 512},
      {"other lines only pass through", "?\nhello\nZ\n", {"?", "hello", "Z"}, {{1, -1}}},
      {"invalid UTF-8 becomes U+FFFD", "\xff?\nC1:\xe2\x82\n",
       {"\xEF\xBF\xBD?", "C1:\xEF\xBF\xBD"}, {{1, -1}}},
      {"lines in order, bulk lines not among them", "X\nB1:9\n?\nB2:8\n", {"X", "?"}, {{1, 9}, {2, 8}, {3, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh model so that earlier cases leave no wants behind.
    LinkModel model;
    model.takeLines(c.body);
    // pending() is copied into a vector so that it compares with the expected lines whatever
    // container it returns.
    EXPECT_EQ(std::vector<std::string>(model.pending().begin(), model.pending().end()), c.pending);
    for (const auto& [ch, want] : c.want) EXPECT_EQ(model.want(ch), want) << "channel " << ch;
    EXPECT_EQ(model.frameLength(), c.frameLength);
  }
}

// Nine values starting at 510 overrun channel 512. Only 510 to 512 take values, and the whole line
// is queued to pass through verbatim.
TEST(LinkModel, BulkLinePastTheUniversePassesThroughOncePerStartUntilTheNextFrameLength) {
  LinkModel model;
  const std::string line = "B510:1,2,3,4,5,6,7,8,9";
  model.takeLines(line + "\n");
  EXPECT_EQ(model.want(510), 1);
  EXPECT_EQ(model.want(512), 3);
  ASSERT_EQ(model.pending().size(), 1u);
  EXPECT_EQ(model.pending().front(), line);

  // The bridge applies what it can of the line, so those channels are not
  // sent again.
  EXPECT_EQ(model.buildBatch(), line + "\n");
  EXPECT_FALSE(model.hasWork());

  // The same line again is not queued again, and neither is the shorter one with the same start.
  // Want moves to 4, 5 and 6, and only those in-universe changes go out.
  model.takeLines(line + "\n" + "B510:4,5,6,7\n");
  EXPECT_TRUE(model.pending().empty());
  EXPECT_EQ(model.want(510), 4);
  EXPECT_EQ(drainLines(model), std::vector<std::string>{"B510:4,5,6"});

  // A frame-length line re-arms the start, so the overrunning line passes through again after it.
  model.takeLines("Z512\n" + line + "\n");
  EXPECT_EQ(std::vector<std::string>(model.pending().begin(), model.pending().end()),
            (std::vector<std::string>{"Z512", line}));
}

TEST(LinkModel, FirstBatchAfterOpeningIsPingFrameLengthAndOneRunOfTheFrame) {
  LinkModel model;
  model.takeLines("?\nZ36\n" + fourFixtures());
  std::vector<int> frame;
  for (int ch = 1; ch <= 36; ++ch) frame.push_back(lookValue(ch));
  // The first batch is the ping, then the frame length, then channels 1 to 36 as a single run.
  EXPECT_EQ(model.buildBatch(), "?\nZ36\n" + bulkLine(1, frame));
  EXPECT_FALSE(model.hasWork());

  // Nothing above the frame is ever sent, refresh or not.
  model.takeLines("B37:1,2,3\nB500:9\n");
  // Eight refresh steps walk the whole universe, yet writes for channels 37 and 500 never appear
  // because they lie above the frame.
  for (int step = 0; step < 8; ++step) {
    model.refreshStep();
    for (const auto& [ch, count] : channelWrites(drainLines(model))) EXPECT_LE(ch, 36);
  }
}

struct ChangeCase {
  const char* name;
  std::string body;
  std::string batch;
};

TEST(LinkModel, ChangesGoOutAsRunsBridgingAtMostTwoCleanChannels) {
  // These are the unchanged values of channels 8 and 9, which get bridged when 7 and 10 both
  // change.
  const std::string v8 = std::to_string(lookValue(8)), v9 = std::to_string(lookValue(9));
  const std::vector<ChangeCase> cases = {
      {"one channel", "B7:250\n", "B7:250\n"},
      {"7 and 10: one line over the two clean channels", "B7:250\nB10:251\n", "B7:250," + v8 + "," + v9 + ",251\n"},
      {"7 and 11: two lines", "B7:250\nB11:251\n", "B7:250\nB11:251\n"},
      {"a whole fixture re-sent with one change", fourFixtures([](int ch) { return ch == 20 ? 0 : lookValue(ch); }),
       "B20:0\n"},
      {"nothing changed", fourFixtures(), ""},
      {"X then every fixture: the blackout, then the channels that are not 0", "X\n" + fourFixtures([](int ch) {
         // After the blackout the bridge is taken to hold 0 everywhere, so only the channels set
         // to 77 differ from want.
         return ch == 3 || ch == 4 || ch == 30 ? 77 : 0;
       }),
       "X\nB3:77,77\nB30:77\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from steadyRig, so each batch holds only differences from channels 1 to 36
    // as already sent.
    LinkModel model = steadyRig();
    model.takeLines(c.body);
    EXPECT_EQ(model.buildBatch(), c.batch);
    EXPECT_FALSE(model.hasWork());
  }
}

TEST(LinkModel, LinesWithUnknownEffectMakeTheWholeFrameGoAgain) {
  for (const std::string line : {"C600:1", "hello", "Z36", "B0:5"}) {
    SCOPED_TRACE(line);
    LinkModel model = steadyRig();
    model.takeLines(line + "\n");
    const auto lines = drainLines(model);
    ASSERT_FALSE(lines.empty());
    // The line whose effect is unknown goes first, and then every frame channel is sent again
    // exactly once.
    EXPECT_EQ(lines.front(), line);
    const auto writes = channelWrites(lines);
    // A channel missing from the map counts as zero writes.
    for (int ch = 1; ch <= 36; ++ch) EXPECT_EQ(writes.count(ch) ? writes.at(ch) : 0, 1) << "channel " << ch;
    EXPECT_EQ(writes.size(), 36u);
  }
}

TEST(LinkModel, LinesWithKnownEffectKeepWhatTheBridgeHolds) {
  // Each line's effect on the bridge is known, so only what differs from
  // want afterwards goes out.
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"?", {"?"}},
      {"C5:9", {"C5:9"}},  // want follows the line too
      {"A255", {"A255"}},
  };
  for (const auto& [line, expected] : cases) {
    SCOPED_TRACE(line);
    LinkModel model = steadyRig();
    model.takeLines(line + "\n");
    // Each of these lines comes out alone, with no bulk line after it.
    EXPECT_EQ(drainLines(model), expected);
  }
}

TEST(LinkModel, LargeChangesGoOutAsRunsOfAtMostSixtyChannelsEachOnce) {
  const std::vector<std::pair<int, int>> ranges = {{1, 100}, {450, 512}, {1, 512}};
  for (const auto& [first, last] : ranges) {
    SCOPED_TRACE(std::to_string(first) + "-" + std::to_string(last));
    LinkModel model = steadyUniverse();
    std::vector<int> values;
    // 255 - lookValue(ch) can never equal lookValue(ch), since that would need a value of 127.5,
    // so every channel in the range changes.
    for (int ch = first; ch <= last; ++ch) values.push_back(255 - lookValue(ch));
    model.takeLines(bulkLine(first, values));

    std::vector<std::string> lines;
    for (const auto& batch : drain(model)) {
      const auto batchLines = splitLines(batch);
      // A batch closes once it reaches 256 bytes: all but its last line fit
      // below that.
      EXPECT_LT(batch.size() - batchLines.back().size() - 1, LinkModel::kBatchClose);
      lines.insert(lines.end(), batchLines.begin(), batchLines.end());
    }
    for (const auto& line : lines) {
      const auto bulk = parseBulkLine(line);
      ASSERT_TRUE(bulk) << line;
      // No single bulk line carries more than 60 channels.
      EXPECT_LE(bulk->values.size(), 60u) << line;
    }
    const auto writes = channelWrites(lines);
    // The written channels are exactly the changed range, each written once, with nothing outside
    // it.
    EXPECT_EQ(writes.size(), static_cast<std::size_t>(last - first + 1));
    for (const auto& [ch, count] : writes) {
      EXPECT_GE(ch, first);
      EXPECT_LE(ch, last);
      EXPECT_EQ(count, 1) << "channel " << ch;
    }
    // Once drained, sent matches want on every channel.
    for (int ch = 1; ch <= 512; ++ch) EXPECT_EQ(model.sent(ch), model.want(ch));
  }
}

TEST(LinkModel, RefreshResendsEveryKnownChannelOnceInEightSteps) {
  LinkModel model = steadyUniverse();
  std::map<int, int> writes;
  // Starting at 1, each step should resend the 64 channels from the refresh cursor: 1, 65 and so
  // on up to 449.
  for (int step = 0; step < 8; ++step) {
    const int from = model.refreshCursor();
    model.refreshStep();
    const auto stepWrites = channelWrites(drainLines(model));
    ASSERT_EQ(stepWrites.size(), 64u) << "step " << step;
    EXPECT_EQ(stepWrites.begin()->first, from);
    for (const auto& [ch, count] : stepWrites) writes[ch] += count;
  }
  // After eight steps of 64 channels the cursor wraps back to channel 1.
  EXPECT_EQ(model.refreshCursor(), 1);
  ASSERT_EQ(writes.size(), 512u);
  for (const auto& [ch, count] : writes) EXPECT_EQ(count, 1) << "channel " << ch;
}

TEST(LinkModel, RefreshOnlyResendsChannelsOfTheFrameWithAKnownWant) {
  LinkModel model;
  // With frame length 20, channels 5 to 7 are known and in the frame, while 30 lies above it, so a
  // refresh resends only 5 to 7.
  model.takeLines("Z20\nB5:1,2,3\nB30:4\n");
  drain(model);
  model.refreshStep();
  EXPECT_EQ(drainLines(model), std::vector<std::string>{"B5:1,2,3"});
}

TEST(LinkModel, PassedThroughLinesShareABatchWithin255Bytes) {
  LinkModel model;
  std::string body;
  for (int i = 0; i < 50; ++i) body += "C100:" + std::to_string(100 + i) + "\n";  // 8 bytes + line feed
  model.takeLines(body);
  // Keeps only the passed-through C lines, leaving out any bulk line that re-sends channel 100
  // after them.
  const auto passedThrough = [](const std::string& batch) {
    std::vector<std::string> lines;
    for (auto& line : splitLines(batch)) {
      if (line.front() == 'C') lines.push_back(line);
    }
    return lines;
  };
  const auto first = passedThrough(model.buildBatch());
  ASSERT_EQ(first.size(), 28u);  // 28 lines are 252 bytes; a 29th would pass 255
  EXPECT_EQ(first.front(), "C100:100");
  const auto second = passedThrough(model.buildBatch());
  ASSERT_EQ(second.size(), 22u);
  EXPECT_EQ(second.front(), "C100:128");
  EXPECT_EQ(second.back(), "C100:149");
  // sent follows the last passed-through set-channel line, 149.
  EXPECT_EQ(model.sent(100), 149);
  EXPECT_FALSE(model.hasWork());

  // A line longer than the budget still goes, alone.
  const std::string longLine = "#" + std::string(300, 'x');
  model.takeLines(longLine + "\n?\n");
  // The 301-byte line goes in a batch of its own. Its effect is unknown, so the next batch holds
  // the ping and then channel 100, the only known channel, sent again.
  EXPECT_EQ(model.buildBatch(), longLine + "\n");
  EXPECT_EQ(model.buildBatch(), "?\nB100:149\n");
}

TEST(LinkModel, ScanResumesAfterTheLastRun) {
  // A steady stream of changes near the start must not starve the end of
  // the universe.
  LinkModel model = steadyUniverse();
  std::vector<int> all;
  for (int ch = 1; ch <= 512; ++ch) all.push_back(lookValue(ch) + 1);
  // Raising all 512 channels by one is more than a single batch carries, so the scan cursor stops
  // past channel 1.
  model.takeLines(bulkLine(1, all));
  model.buildBatch();
  const int resumeAt = model.scanCursor();
  EXPECT_GT(resumeAt, 1);
  // Channel 1 changes again, but the next batch starts where the scan left off rather than at
  // channel 1.
  model.takeLines("B1:0\n");
  const auto lines = splitLines(model.buildBatch());
  EXPECT_EQ(parseBulkLine(lines.front())->start, resumeAt);
}

TEST(LinkModel, AChangeGoesOutAheadOfTheRefreshAndRefreshGoesInShortBatches) {
  LinkModel model = steadyUniverse();
  // The step marks channels 1 to 64 to be sent again, after which the change to channel 300 is
  // made.
  model.refreshStep();  // channels 1-64 forgotten
  model.takeLines("B300:7\n");
  const auto batches = drain(model);
  ASSERT_FALSE(batches.empty());
  EXPECT_EQ(splitLines(batches.front()).front(), "B300:7");

  std::vector<std::string> lines;
  for (std::size_t b = 1; b < batches.size(); ++b) {
    const auto batchLines = splitLines(batches[b]);
    // A change arriving now waits behind one short batch at most.
    EXPECT_LT(batches[b].size() - batchLines.back().size() - 1, LinkModel::kRefreshBatchClose);
    for (const auto& line : batchLines) {
      const auto bulk = parseBulkLine(line);
      ASSERT_TRUE(bulk) << line;
      EXPECT_LE(bulk->values.size(), static_cast<std::size_t>(LinkModel::kRefreshRunChannels)) << line;
    }
    lines.insert(lines.end(), batchLines.begin(), batchLines.end());
  }
  // The first batch's lines are added so that the refreshed channels are counted across every
  // batch.
  for (auto& line : splitLines(batches.front())) lines.push_back(line);
  const auto writes = channelWrites(lines);
  // Each of channels 1 to 64 is refreshed exactly once over all the batches.
  for (int ch = 1; ch <= 64; ++ch) EXPECT_EQ(writes.count(ch) ? writes.at(ch) : 0, 1) << "channel " << ch;
}

TEST(LinkModel, ChangesFillingTheWireDoNotHoldTheRefreshBackPastTheNextStep) {
  LinkModel model = steadyUniverse();
  model.refreshStep();  // channels 1-64 forgotten
  std::map<int, int> writes;
  // Over 40 rounds channels 100 to 512 change before each batch, and a second refresh step comes
  // at round 8. Channels 1 to 64 must still get at least one write.
  for (int round = 0; round < 40; ++round) {
    // Every channel from 100 up changes before every batch: more than the wire carries.
    std::vector<int> values;
    // Alternating +1 and +2 makes every channel differ from the round before, so all of them stay
    // dirty.
    for (int ch = 100; ch <= 512; ++ch) values.push_back(lookValue(ch) + 1 + round % 2);
    model.takeLines(bulkLine(100, values));
    if (round == 8) model.refreshStep();
    for (const auto& [ch, count] : channelWrites(splitLines(model.buildBatch()))) writes[ch] += count;
  }
  for (int ch = 1; ch <= 64; ++ch) EXPECT_GE(writes.count(ch) ? writes.at(ch) : 0, 1) << "channel " << ch;
}

TEST(LinkModel, ForgetSentMakesEveryKnownChannelDirty) {
  LinkModel model = steadyRig();
  // Only channels with a known want (1 to 36 here) become dirty; channel 37 stays clean.
  model.forgetSent();
  for (int ch = 1; ch <= 36; ++ch) EXPECT_TRUE(model.isDirty(ch));
  EXPECT_FALSE(model.isDirty(37));
}

TEST(LinkPacer, WireTimeAndFreeAt) {
  using namespace std::chrono;
  const auto t = steady_clock::time_point{} + seconds(100);
  LinkPacer pacer(115200, t);
  // At 115200 baud the pacer counts 10944 bytes per second, so exactly 10944 bytes take one second
  // on the wire.
  EXPECT_DOUBLE_EQ(pacer.bytesPerSecond(), 10944.0);
  EXPECT_EQ(duration_cast<microseconds>(pacer.wireTime(10944)).count(), 1'000'000);
  // Before any write the wire is free at construction time, and buildAt is 3 ms before that.
  EXPECT_EQ(pacer.buildAt(), t - milliseconds(3));

  // Back-to-back batches queue on the wire; one written after the wire went
  // idle starts from when it was written.
  pacer.wrote(t, 5472);
  // 5472 bytes take half a second, so the wire is busy until 500 ms.
  EXPECT_EQ(duration_cast<milliseconds>(pacer.freeAt() - t).count(), 500);
  pacer.wrote(t + milliseconds(100), 5472);
  // Written at 100 ms while the wire is still busy, the second batch queues behind the first: 500
  // + 500 = 1000 ms.
  EXPECT_EQ(duration_cast<milliseconds>(pacer.freeAt() - t).count(), 1000);
  pacer.wrote(t + seconds(3), 1094);
  // Written at 3 s on an idle wire, 1094 bytes take 99.96 ms, which truncates to 99, giving 3099
  // ms.
  EXPECT_EQ(duration_cast<milliseconds>(pacer.freeAt() - t).count(), 3099);
  EXPECT_EQ(pacer.buildAt(), pacer.freeAt() - milliseconds(3));

  // A refresh comes due 250 ms after construction.
  EXPECT_FALSE(pacer.refreshDue(t + milliseconds(249)));
  EXPECT_TRUE(pacer.refreshDue(t + milliseconds(250)));
  pacer.refreshed(t + milliseconds(260));
  // The next deadline is set 250 ms after the time passed to refreshed(): 260 + 250 = 510 ms.
  EXPECT_EQ(pacer.refreshDeadline(), t + milliseconds(510));
}

}  // namespace
}  // namespace rv
