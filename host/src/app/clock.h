#pragma once
// The steady 50 ms beat: the Clock state the page switches with clock_run,
// the beat's schedule as plain code, and the loop the beat thread runs.

#include "platform/timing.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace rv {

class CommandTable;

using BeatTime = platform::MonoClock::time_point;

inline constexpr std::chrono::milliseconds kBeatPeriod{50};
// Further behind than this, the beat starts a fresh schedule instead of
// catching up.
inline constexpr std::chrono::milliseconds kBeatResyncAfter{200};

struct Beat {
  std::uint32_t number;
  BeatTime deadline;
};

// Deadlines are counted from the schedule's start, never from the previous
// wake-up, so lateness does not add up.
class BeatSchedule {
 public:
  void restart(BeatTime now) {
    start_ = now;
    n_ = 0;
  }
  Beat next(BeatTime now);

 private:
  BeatTime start_{};
  std::uint32_t n_ = 0;
};

// What the beat loop needs from the world, so tests can run it on a virtual
// clock. parkUntilRunning blocks while the beat is off and returns false when
// the loop should end.
struct BeatHooks {
  std::function<BeatTime()> now;
  std::function<void(BeatTime)> sleepUntil;
  std::function<bool()> parkUntilRunning;
  std::function<void(std::uint32_t)> send;
};

// The beat thread's loop; returns once stopping is set.
void runBeatLoop(const std::atomic<bool>& running, const std::atomic<bool>& stopping, const BeatHooks& hooks);

// The managed state of the beat: whether the page wants beats, and the beat
// thread with the lock and wake-up it parks on.
class Clock {
 public:
  Clock() = default;
  Clock(const Clock&) = delete;
  Clock& operator=(const Clock&) = delete;
  ~Clock();

  // clock_run: switching on wakes the parked thread; switching off only
  // clears the flag, and the thread parks at its next wake-up.
  void setRunning(bool on);
  bool isRunning() const { return running_.load(); }

  // Starts the beat thread (once). False when the system refuses a thread.
  bool start(std::function<void(std::uint32_t)> sendTick);
  // Ends the beat thread and waits for it.
  void stop();

 private:
  bool parkUntilRunning();

  std::atomic<bool> running_{false};
  std::atomic<bool> stopping_{false};
  std::mutex threadLock_;
  std::condition_variable wake_;
  std::thread thread_;
};

class EventBus;

// clock_run {on}: at once.
void registerClockCommands(CommandTable& table, Clock& clock);

// The beat's ticks as clock-tick events.
std::function<void(std::uint32_t)> clockTickSender(EventBus& events);

}  // namespace rv
