/*
 * Computes how many queued bytes a simulated line has sent, counting from a fixed start time set
 * by arrived() and reset by idle(); callers take() what due() returns and can use whenDelivered()
 * to schedule their next wake-up.
 */
#include "wire_pacer.h"

#include <algorithm>
#include <cmath>

namespace rv::sim {

void WirePacer::arrived(MonoTime now) {
  // Arrivals on a busy line keep the first origin.
  if (busy_) return;
  busy_ = true;
  origin_ = now;
  taken_ = 0;
}

size_t WirePacer::due(MonoTime now, size_t queued) const {
  if (!busy_ || now <= origin_) return 0;
  const double seconds = std::chrono::duration<double>(now - origin_).count();
  // Example: 0.5 s after origin gives floor(5760) = 5760 bytes, minus those already taken.
  const auto delivered = static_cast<uint64_t>(std::floor(seconds * kBytesPerSecond));
  if (delivered <= taken_) return 0;
  return static_cast<size_t>(std::min<uint64_t>(delivered - taken_, queued));
}

MonoTime WirePacer::whenDelivered(size_t n) const {
  const double seconds = static_cast<double>(taken_ + n) / kBytesPerSecond;
  // duration_cast truncates, so the extra nanosecond keeps due() at this time from falling one
  // byte short.
  return origin_ + std::chrono::duration_cast<MonoClock::duration>(std::chrono::duration<double>(seconds)) +
         std::chrono::nanoseconds(1);
}

}  // namespace rv::sim
