#pragma once
// The bridge board's firmware as the host sees it: a 512-channel DMX buffer,
// a frame length, and a line parser for "?", "Z", "B", "C", "A" and "X".
// Plain code with the time passed in, so it is tested without a port.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rv::sim {

inline constexpr int kChannels = 512;

struct FirmwareCounts {
  uint64_t lines = 0;
  uint64_t bulk = 0;
  uint64_t set = 0;
  uint64_t all = 0;
  uint64_t blackout = 0;
  uint64_t frame = 0;
  uint64_t ping = 0;
  uint64_t bad = 0;
  uint64_t boots = 0;
};

// One command the board carried out (or its boot), for the watch stream.
struct AppliedCommand {
  double atMs = 0;
  std::string cmd;                       // "B", "C", "A", "X", "Z" or "boot"
  std::optional<int> start;              // B and C: the first channel
  std::optional<std::vector<int>> values;  // what the universe took (B, C, A), or the frame (Z)
};

// What one complete line produced.
struct LineOutcome {
  std::string reply;  // without its line feed
  std::optional<AppliedCommand> applied;
};

class BridgeFirmware {
 public:
  // Longer lines overflow the board's line buffer and are answered "ERR".
  static constexpr size_t kMaxLineLength = 1024;

  // `maxChannel` (1-512) is the ceiling: writes to channels above it are
  // dropped and it is reported in the identity line.
  explicit BridgeFirmware(int maxChannel);

  // A reset: the universe is blacked out, the frame goes back to the ceiling
  // and every byte is ignored until finishBoot().
  AppliedCommand boot(double nowMs);
  void finishBoot();
  // Unplugged: not running until the next boot.
  void powerOff();

  // Takes one byte off the serial line; returns the outcome when it ends a
  // line that the board acts on.
  std::optional<LineOutcome> receive(uint8_t byte, double nowMs);

  bool booting() const { return booting_; }
  bool booted() const { return booted_; }
  int frame() const { return frame_; }
  int maxChannel() const { return max_; }
  const std::array<uint8_t, kChannels>& universe() const { return universe_; }
  const std::array<double, kChannels>& changedAt() const { return changedAt_; }
  const FirmwareCounts& counts() const { return counts_; }

 private:
  LineOutcome execute(std::string_view line, double nowMs);
  std::optional<AppliedCommand> runBulk(std::string_view args, double nowMs);
  std::optional<AppliedCommand> runSet(std::string_view args, double nowMs);
  std::optional<AppliedCommand> runAll(std::string_view args, double nowMs);
  std::optional<AppliedCommand> runFrame(std::string_view args, double nowMs);
  AppliedCommand runBlackout(double nowMs);
  // Sets a 1-based channel when it is within the ceiling; returns whether it was.
  bool write(int channel, int value, double nowMs);

  int max_;
  int frame_;
  bool booting_ = false;
  bool booted_ = false;
  std::array<uint8_t, kChannels> universe_{};
  std::array<double, kChannels> changedAt_{};
  FirmwareCounts counts_;
  std::string line_;
  bool lineOverflowed_ = false;
};

}  // namespace rv::sim
