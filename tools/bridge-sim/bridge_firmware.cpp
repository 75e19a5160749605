/*
 * Simulates the bridge board's serial command handling. receive() gathers bytes into a bounded
 * line, and execute() dispatches it by its first character to one run handler. Each handler parses
 * its whole argument before write(), the only place channel values and their change times are
 * stored, touches the universe. boot() blacks out and mutes the board until finishBoot(), and
 * powerOff() mutes it until the next boot.
 */
#include "bridge_firmware.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace rv::sim {

namespace {

constexpr std::string_view kOk = "OK";
constexpr std::string_view kErr = "ERR";

// A channel number or frame length: one or more decimal digits and nothing
// else. Saturates instead of overflowing, so a huge channel is simply above
// the ceiling.
std::optional<long> parseCount(std::string_view text) {
  // Unlike parseValue, any sign, blank or trailing character makes the field invalid, so "3x" and
  // " 3" both give nullopt.
  if (text.empty()) return std::nullopt;
  long n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = std::min<long>(n * 10 + (c - '0'), INT_MAX);
  }
  return n;
}

// A channel value the way a small firmware reads it: atoi (leading blanks, a
// sign, the digits up to the first non-digit, 0 when there are none), then
// held to 0-255. An empty field is a malformed line.
std::optional<int> parseValue(std::string_view text) {
  if (text.empty()) return std::nullopt;
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  // Only one sign is taken: "--5" reads the first '-', stops at the second and gives 0.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long n = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    n = std::min<long>(n * 10 + (text[i] - '0'), INT_MAX);
  }
  // Worked cases: " -40" becomes -40 and clamps to 0, "300" clamps to 255, and "abc" has no digits
  // and gives 0, which is not an error; "12x" gives 12.
  if (negative) n = -n;
  return static_cast<int>(std::clamp<long>(n, 0, 255));
}

// Splits "<number>:<rest>" at the first colon.
std::optional<std::pair<long, std::string_view>> splitChannel(std::string_view args) {
  const size_t colon = args.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto channel = parseCount(args.substr(0, colon));
  // Channel 0 is refused here, but a channel above the ceiling passes and each handler decides
  // what to do with it.
  if (!channel || *channel < 1) return std::nullopt;
  return std::make_pair(*channel, args.substr(colon + 1));
}

}  // namespace

BridgeFirmware::BridgeFirmware(int maxChannel)
    : max_(std::clamp(maxChannel, 1, kChannels)), frame_(max_) {}

AppliedCommand BridgeFirmware::boot(double nowMs) {
  // The loop covers all 512, but write() ignores channels above the ceiling, so only 1..max_ are
  // zeroed, and change times are stamped only where a value was nonzero.
  for (int ch = 1; ch <= kChannels; ++ch) write(ch, 0, nowMs);
  frame_ = max_;
  booting_ = true;
  booted_ = false;
  // Drops any partial line so bytes sent before the reset never join a command after it.
  line_.clear();
  lineOverflowed_ = false;
  ++counts_.boots;
  return AppliedCommand{nowMs, "boot", std::nullopt, std::nullopt};
}

void BridgeFirmware::finishBoot() {
  booting_ = false;
  booted_ = true;
  line_.clear();
  lineOverflowed_ = false;
}

void BridgeFirmware::powerOff() {
  booting_ = false;
  booted_ = false;
  line_.clear();
  lineOverflowed_ = false;
}

std::optional<LineOutcome> BridgeFirmware::receive(uint8_t byte, double nowMs) {
  // A board that is resetting, or was never started, hears nothing.
  if (!booted_) return std::nullopt;
  // Carriage returns are dropped wherever they fall, so "C1:5\r\n" runs as "C1:5".
  if (byte == '\r') return std::nullopt;
  if (byte != '\n') {
    if (line_.size() < kMaxLineLength) {
      line_ += static_cast<char>(byte);
    } else {
      lineOverflowed_ = true;
    }
    return std::nullopt;
  }
  // An overlong line is still consumed up to its line feed and then answered ERR as a whole;
  // std::exchange clears the flag so the next line starts clean.
  const bool overflowed = std::exchange(lineOverflowed_, false);
  std::string line = std::move(line_);
  // The moved-from string is left in an unspecified state, so it is cleared before the next byte
  // appends to it.
  line_.clear();
  if (overflowed) {
    ++counts_.lines;
    ++counts_.bad;
    return LineOutcome{std::string(kErr), std::nullopt};
  }
  // A bare line feed gets no reply and is not counted.
  if (line.empty()) return std::nullopt;
  ++counts_.lines;
  return execute(line, nowMs);
}

LineOutcome BridgeFirmware::execute(std::string_view line, double nowMs) {
  // Only the exact lines "?" and "X" take no argument; "X1" or "?x" reach the switch below and
  // fall to ERR.
  if (line == "?") {
    ++counts_.ping;
    return LineOutcome{"ID Ravelle-DMX-bridge frame=" + std::to_string(frame_) +
                           " max=" + std::to_string(max_),
                       std::nullopt};
  }
  if (line == "X") {
    ++counts_.blackout;
    return LineOutcome{std::string(kOk), runBlackout(nowMs)};
  }
  std::optional<AppliedCommand> applied;
  // line is never empty here because receive() returns before execute() on an empty line, so
  // front() and substr(1) always have a first character.
  const std::string_view args = line.substr(1);
  switch (line.front()) {
    case 'B':
      if ((applied = runBulk(args, nowMs))) ++counts_.bulk;
      break;
    case 'C':
      if ((applied = runSet(args, nowMs))) ++counts_.set;
      break;
    case 'A':
      if ((applied = runAll(args, nowMs))) ++counts_.all;
      break;
    case 'Z':
      if ((applied = runFrame(args, nowMs))) ++counts_.frame;
      break;
    default:
      break;
  }
  // A handler returns nullopt only for a malformed argument; a well-formed command whose channels
  // all lie above the ceiling still answers OK.
  if (!applied) {
    ++counts_.bad;
    return LineOutcome{std::string(kErr), std::nullopt};
  }
  return LineOutcome{std::string(kOk), std::move(applied)};
}

std::optional<AppliedCommand> BridgeFirmware::runBulk(std::string_view args, double nowMs) {
  const auto split = splitChannel(args);
  if (!split) return std::nullopt;
  // Parse the whole line before touching the universe: a malformed line
  // changes nothing.
  std::vector<int> values;
  // Every comma-separated field must be non-empty, so "B1:5,,6", a trailing comma, or "B1:" with
  // its single empty field all fail.
  std::string_view rest = split->second;
  for (;;) {
    const size_t comma = rest.find(',');
    const auto value = parseValue(rest.substr(0, comma));
    if (!value) return std::nullopt;
    values.push_back(*value);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  const long start = split->first;
  std::vector<int> taken;
  for (size_t i = 0; i < values.size(); ++i) {
    const long channel = start + static_cast<long>(i);
    // Values past the ceiling are dropped and the reply stays OK: with max 512, "B511:1,2,3"
    // writes 511 and 512 and reports values {1,2}.
    if (channel > max_) break;
    write(static_cast<int>(channel), values[i], nowMs);
    taken.push_back(values[i]);
  }
  // start is the parsed channel even when nothing was taken, so a start above the ceiling yields
  // an empty values list.
  return AppliedCommand{nowMs, "B", static_cast<int>(start), std::move(taken)};
}

std::optional<AppliedCommand> BridgeFirmware::runSet(std::string_view args, double nowMs) {
  const auto split = splitChannel(args);
  if (!split) return std::nullopt;
  const auto value = parseValue(split->second);
  if (!value) return std::nullopt;
  const int channel = static_cast<int>(split->first);
  std::vector<int> taken;
  // A channel above the ceiling leaves taken empty, and the command is still OK.
  if (write(channel, *value, nowMs)) taken.push_back(*value);
  return AppliedCommand{nowMs, "C", channel, std::move(taken)};
}

std::optional<AppliedCommand> BridgeFirmware::runAll(std::string_view args, double nowMs) {
  const auto value = parseValue(args);
  if (!value) return std::nullopt;
  // Only channels 1..max_ are written, and values holds the single value applied to all of them.
  for (int ch = 1; ch <= max_; ++ch) write(ch, *value, nowMs);
  return AppliedCommand{nowMs, "A", std::nullopt, std::vector<int>{*value}};
}

std::optional<AppliedCommand> BridgeFirmware::runFrame(std::string_view args, double nowMs) {
  const auto length = parseCount(args);
  if (!length) return std::nullopt;
  // The frame is held to 1..max_: with max 512, "Z0" gives 1 and "Z600" gives 512, while a bare
  // "Z" fails on its empty count.
  frame_ = static_cast<int>(std::clamp<long>(*length, 1, max_));
  return AppliedCommand{nowMs, "Z", std::nullopt, std::vector<int>{frame_}};
}

AppliedCommand BridgeFirmware::runBlackout(double nowMs) {
  for (int ch = 1; ch <= max_; ++ch) write(ch, 0, nowMs);
  return AppliedCommand{nowMs, "X", std::nullopt, std::nullopt};
}

bool BridgeFirmware::write(int channel, int value, double nowMs) {
  if (channel < 1 || channel > max_) return false;
  // The value is already 0-255 from parseValue or a literal 0, so the narrowing cast keeps it
  // unchanged.
  const auto v = static_cast<uint8_t>(value);
  auto& slot = universe_[static_cast<size_t>(channel - 1)];
  // changedAt_ moves only on a real change, so rewriting the same value keeps the earlier
  // timestamp, yet the return still reports true.
  if (slot != v) {
    slot = v;
    changedAt_[static_cast<size_t>(channel - 1)] = nowMs;
  }
  return true;
}

}  // namespace rv::sim
