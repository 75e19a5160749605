#pragma once
// Timing primitives for the host's paced threads (the beat, each port's link
// thread): absolute-deadline sleeps on the monotonic clock and the thread
// priority those threads ask for. One implementation file per OS.

#include <chrono>

namespace rv::platform {

// std::chrono::steady_clock is CLOCK_MONOTONIC on Linux; every duration in the
// host is measured on it.
using MonoClock = std::chrono::steady_clock;

// Sleeps until the deadline has passed. Returns at once for a deadline that
// is not in the future. Deadlines are absolute, so a late wake-up never
// shifts the schedule that follows it.
void sleepUntil(MonoClock::time_point deadline);

// Raises the calling thread's priority as far as the system allows without
// special rights. Returns false when it could not be raised at all.
bool raiseThreadPriority();

// Names the calling thread for debuggers and `ps -L` (at most 15 characters
// are kept on Linux).
void setThreadName(const char* name);

}  // namespace rv::platform
