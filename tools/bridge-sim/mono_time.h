#pragma once
// The one clock of the sim. std::chrono::steady_clock is CLOCK_MONOTONIC on
// Linux, so the milliseconds reported in `state` and `watch` compare directly
// with steady_clock in other C++ processes and process.hrtime in Node.

#include <chrono>
#include <ctime>

namespace rv::sim {

using MonoClock = std::chrono::steady_clock;
using MonoTime = MonoClock::time_point;

inline double toMillis(MonoTime t) {
  return std::chrono::duration<double, std::milli>(t.time_since_epoch()).count();
}

inline timespec toTimespec(MonoTime t) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
  ts.tv_nsec = static_cast<long>(ns % 1'000'000'000);
  return ts;
}

}  // namespace rv::sim
