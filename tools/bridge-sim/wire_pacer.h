#pragma once
// The serial line's speed: bytes leave the receive buffer no faster than
// 115200 baud carries them (10 bits a byte with start and stop bits, 11 520
// bytes a second). The schedule is absolute from the moment the line became
// busy, so late wake-ups never add up to a slower or faster line.

#include <cstddef>
#include <cstdint>

#include "mono_time.h"

namespace rv::sim {

class WirePacer {
 public:
  static constexpr double kBytesPerSecond = 11520.0;

  // The line is idle: its next byte starts when it arrives.
  void idle() { busy_ = false; }

  // Bytes have arrived; an idle line starts its schedule now.
  void arrived(MonoTime now);

  // How many of `queued` bytes the line has delivered by `now`.
  size_t due(MonoTime now, size_t queued) const;

  // Marks `n` bytes as delivered.
  void take(size_t n) { taken_ += n; }

  // When `n` more bytes will have been delivered.
  MonoTime whenDelivered(size_t n) const;

  bool busy() const { return busy_; }

 private:
  bool busy_ = false;
  MonoTime origin_{};
  uint64_t taken_ = 0;
};

}  // namespace rv::sim
