#pragma once
// The OLA road's plain logic, with the time handed in: the universe the
// page's bridge lines describe, when a frame goes to olad, and when a lost
// connection is tried again. Nothing here waits or starts a thread; the
// output thread (ola_thread.h) is the loop around it.

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace rv {

// Channels 1-512 as values 0-255; a channel no line has set yet is 0.
class DmxFrame {
 public:
  using Values = std::array<std::uint8_t, 512>;

  // Reads one body of page lines (line feeds between them, as for the
  // bridge) with the bridge's own parsers: bulk, set-channel, all and "X"
  // set channels; every other line (the ping, the frame length, anything
  // that does not parse) leaves the frame alone, since olad always carries
  // all 512 channels.
  void takeLines(std::string_view body);

  const Values& values() const { return values_; }
  // Counts changes of at least one value; the same values again do not count.
  std::uint64_t version() const { return version_; }

 private:
  void set(int channel, int value);
  void takeLine(std::string_view line);

  Values values_{};
  std::uint64_t version_ = 0;
  bool changing_ = false;
};

// When the output thread sends a frame: as soon as a change is allowed, at
// most 44 frames a second (DMX's own full-frame rate), and the unchanged
// frame again once a second so that nodes which time out (sACN receivers
// after 2.5 s) keep the look.
class OlaPacer {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration kMinGap = std::chrono::microseconds(1000000 / 44);
  static constexpr Clock::duration kRefresh = std::chrono::seconds(1);

  bool sendDue(Clock::time_point now, std::uint64_t version) const;
  // The next moment sendDue can turn true for this version.
  Clock::time_point nextSend(std::uint64_t version) const;
  void sent(Clock::time_point now, std::uint64_t version);
  // Nothing is known to be in olad (a new connection): the next frame goes at once.
  void forget() { everSent_ = false; }

 private:
  bool everSent_ = false;
  Clock::time_point lastSent_{};
  std::uint64_t sentVersion_ = 0;
};

// "localhost:9010" → the RPC port. OLA's client library talks to an olad on
// this computer only, so the host must be localhost or 127.0.0.1; the port
// may be left out (9010). Empty error on success.
struct OlaAddress {
  std::uint16_t port = 9010;
  std::string error;
};
OlaAddress parseOlaAddress(std::string_view text);

}  // namespace rv
