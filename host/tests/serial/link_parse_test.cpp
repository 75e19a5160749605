// The four line kinds the universe model reads.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "serial/link_model.h"

namespace rv {
namespace {

struct BulkCase {
  std::string line;
  std::optional<BulkLine> expected;
};

// Empty fields between commas are skipped rather than read as zero, so "B1:10,,20" gives two
// values and "B1:,, ,", having none, is rejected. Blanks and tabs around a number are ignored, and
// the start may carry a plus sign or leading zeros. "B600:1" still parses with start 600. One bad
// field rejects the whole line: "B1:5,x" gives nothing, not {5}. An exponent that underflows, like
// 1e-999, gives 0, while one that overflows, like 1e999, rejects the line instead of clamping it.
TEST(LinkParse, BulkLines) {
  const std::vector<BulkCase> cases = {
      {"B1:128,128,15,0,255", BulkLine{1, {128, 128, 15, 0, 255}}},
      {"B1:10,,20", BulkLine{1, {10, 20}}},
      {"B1:,10,", BulkLine{1, {10}}},
      {"B1: 7 ,\t8 ", BulkLine{1, {7, 8}}},
      {"B+5:1", BulkLine{5, {1}}},
      {"B007:1", BulkLine{7, {1}}},
      {"B600:1", BulkLine{600, {1}}},
      // Fractions and exponents round half away from zero, then are held to 0-255.
      {"B1:2.6", BulkLine{1, {3}}},
      {"B1:2.5,2.4999,0.5,.5,5.", BulkLine{1, {3, 2, 1, 1, 5}}},
      {"B1:-0.4,-2.5,-7", BulkLine{1, {0, 0, 0}}},
      {"B1:1e2,2.6E1,+3,1e-999", BulkLine{1, {100, 26, 3, 0}}},
      {"B1:256,300.7,1e300", BulkLine{1, {255, 255, 255}}},
      // Not bulk lines the bridge would read the same way.
      {"B0:5", std::nullopt},
      {"B-1:5", std::nullopt},
      {"B:5", std::nullopt},
      {"B 1:5", std::nullopt},
      {"B1 :5", std::nullopt},
      {"B1", std::nullopt},
      {"B1:", std::nullopt},
      {"B1:,, ,", std::nullopt},
      {"B1:abc", std::nullopt},
      {"B1:5;6", std::nullopt},
      {"B1:0x10", std::nullopt},
      {"B1:inf", std::nullopt},
      {"B1:nan", std::nullopt},
      {"B1:1e999", std::nullopt},
      {"B1:-1e999", std::nullopt},
      {"B1:1e", std::nullopt},
      {"B1:.", std::nullopt},
      {"B1:5,x", std::nullopt},
      {"C1:5", std::nullopt},
  };
  // SCOPED_TRACE tags every failure with the line text, so a failing row can be found within the
  // loop.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const auto got = parseBulkLine(c.line);
    // ASSERT rather than EXPECT: if only one side holds a value, the dereferences below would be
    // invalid, so the test stops at the first mismatch in presence.
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (got) {
      EXPECT_EQ(got->start, c.expected->start);
      EXPECT_EQ(got->values, c.expected->values);
    }
  }
}

// Values are held to 0-255, so -3 gives 0 and a 21-digit number gives 255. Channels outside 1-512
// (0, -5, 600) are rejected, not clamped. Unlike bulk values, a fractional value here rejects the
// line.
TEST(LinkParse, SetChannelLines) {
  const std::vector<std::pair<std::string, std::optional<std::pair<int, int>>>> cases = {
      {"C5:15", std::pair{5, 15}},
      {"C 5 : 15 ", std::pair{5, 15}},
      {"C+512:+3", std::pair{512, 3}},
      {"C1:-3", std::pair{1, 0}},
      {"C1:999999999999999999999", std::pair{1, 255}},
      {"C600:1", std::nullopt},
      {"C0:1", std::nullopt},
      {"C-5:1", std::nullopt},
      {"C5:1.5", std::nullopt},
      {"C5:", std::nullopt},
      {"C5", std::nullopt},
      {"C5:1:2", std::nullopt},
  };
  for (const auto& [line, expected] : cases) {
    SCOPED_TRACE(line);
    const auto got = parseSetChannelLine(line);
    ASSERT_EQ(got.has_value(), expected.has_value());
    if (got) {
      EXPECT_EQ(got->channel, expected->first);
      EXPECT_EQ(got->value, expected->second);
    }
  }
}

// "A" values clamp like channel values. A frame length is held to 1-512, so 0 gives 1 and 600
// gives 512, but a negative length is rejected rather than raised to 1.
TEST(LinkParse, AllAndFrameLengthLines) {
  const std::vector<std::pair<std::string, std::optional<int>>> all = {
      {"A255", 255}, {"A 300 ", 255}, {"A-1", 0}, {"A+7", 7}, {"A", std::nullopt}, {"A1.5", std::nullopt},
      {"AB", std::nullopt},
  };
  for (const auto& [line, expected] : all) {
    SCOPED_TRACE(line);
    EXPECT_EQ(parseAllLine(line), expected);
  }
  const std::vector<std::pair<std::string, std::optional<int>>> frame = {
      {"Z36", 36},   {"Z 12 ", 12},     {"Z+600", 512}, {"Z0", 1},
      {"Z99999999999999999999999", 512}, {"Z-1", std::nullopt}, {"Z", std::nullopt}, {"Z3.5", std::nullopt},
  };
  for (const auto& [line, expected] : frame) {
    SCOPED_TRACE(line);
    EXPECT_EQ(parseFrameLengthLine(line), expected);
  }
}

}  // namespace
}  // namespace rv
