/*
 * Builds the 512-channel universe from page lines, decides when a frame is due for olad, and
 * parses olad's address. takeLines trims each line and dispatches on its first letter to the
 * bridge's parsers. set marks a change only when a value really differs, and version rises at most
 * once per body. OlaPacer needs only the time and version of the last send.
 */
#include "output/ola_frame.h"

#include "serial/link_model.h"

#include <charconv>

namespace rv {

void DmxFrame::set(int channel, int value) {
  // Channels are 1-based and slots 0-based: channel 1 is slot 0.
  auto& slot = values_[static_cast<std::size_t>(channel - 1)];
  // Writing the same value is not a change, so version counts only real differences.
  if (slot == value) return;
  slot = static_cast<std::uint8_t>(value);
  changing_ = true;
}

void DmxFrame::takeLine(std::string_view line) {
  if (line.empty()) return;
  switch (line.front()) {
    case 'B':
      if (const auto bulk = parseBulkLine(line)) {
        for (std::size_t k = 0; k < bulk->values.size(); ++k) {
          const std::int64_t channel = bulk->start + static_cast<std::int64_t>(k);
          // A bulk line starting at 510 with five values sets 510, 511 and 512 and drops the other
          // two.
          if (channel > kChannelCount) break;
          set(static_cast<int>(channel), bulk->values[k]);
        }
      }
      return;
    case 'C':
      if (const auto one = parseSetChannelLine(line)) set(one->channel, one->value);
      return;
    case 'A':
      if (const auto all = parseAllLine(line)) {
        for (int ch = 1; ch <= kChannelCount; ++ch) set(ch, *all);
      }
      return;
    case 'X':
      // Matches only an exact "X" after trimming; "X1" is ignored.
      if (line == "X") {
        for (int ch = 1; ch <= kChannelCount; ++ch) set(ch, 0);
      }
      return;
    default:
      return;
  }
}

void DmxFrame::takeLines(std::string_view body) {
  // Reset for each body, so a body of many changed lines still raises version by just one.
  changing_ = false;
  while (!body.empty()) {
    const auto end = body.find('\n');
    std::string_view line = body.substr(0, end);
    // A last line without a line feed is still taken.
    body = end == std::string_view::npos ? std::string_view{} : body.substr(end + 1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\r')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.remove_suffix(1);
    takeLine(line);
  }
  if (changing_) ++version_;
}

bool OlaPacer::sendDue(Clock::time_point now, std::uint64_t version) const {
  return now >= nextSend(version);
}

OlaPacer::Clock::time_point OlaPacer::nextSend(std::uint64_t version) const {
  // Nothing sent yet: the earliest time point makes the send due at once.
  if (!everSent_) return Clock::time_point::min();
  // Example: last sent at t. A changed version is due at t+22727 µs (1000000/44 in whole µs); an
  // unchanged one at t+1 s.
  return lastSent_ + (version != sentVersion_ ? kMinGap : kRefresh);
}

void OlaPacer::sent(Clock::time_point now, std::uint64_t version) {
  everSent_ = true;
  lastSent_ = now;
  sentVersion_ = version;
}

OlaAddress parseOlaAddress(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  OlaAddress out;
  // The last colon splits host from port.
  const auto colon = text.rfind(':');
  const std::string_view host = colon == std::string_view::npos ? text : text.substr(0, colon);
  // The host is compared exactly, so "LOCALHOST" and empty text are refused.
  if (host != "localhost" && host != "127.0.0.1") {
    out.error = "OLA's address must be on this computer, like localhost:9010";
    return out;
  }
  // No colon means the default port 9010 stays.
  if (colon == std::string_view::npos) return out;
  const std::string_view port = text.substr(colon + 1);
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
  // Refuses "localhost:" (empty), "localhost:90x" (trailing text), a sign, and numbers too big for
  // unsigned (from_chars reports an error).
  if (port.empty() || ec != std::errc{} || end != port.data() + port.size() || value == 0 || value > 65535) {
    out.error = "OLA's port must be a number from 1 to 65535";
    return out;
  }
  out.port = static_cast<std::uint16_t>(value);
  return out;
}

}  // namespace rv
