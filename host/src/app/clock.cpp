#include "app/clock.h"

#include "app/commands.h"
#include "app/events.h"

#include <system_error>

namespace rv {

Beat BeatSchedule::next(BeatTime now) {
  ++n_;
  BeatTime deadline = start_ + n_ * kBeatPeriod;
  if (now > deadline + kBeatResyncAfter) {
    // Missed beats are dropped, not made up.
    start_ = now;
    n_ = 1;
    deadline = now + kBeatPeriod;
  }
  return {n_, deadline};
}

void runBeatLoop(const std::atomic<bool>& running, const std::atomic<bool>& stopping, const BeatHooks& hooks) {
  BeatSchedule schedule;
  bool ranBefore = false;
  while (!stopping.load()) {
    if (!running.load()) {
      if (!hooks.parkUntilRunning()) return;
      schedule.restart(hooks.now());
    } else if (!ranBefore) {
      schedule.restart(hooks.now());
    }
    ranBefore = true;

    const Beat beat = schedule.next(hooks.now());
    // When behind by 200 ms or less the passed deadlines return at once, so
    // the due beats follow each other until the schedule is caught up.
    hooks.sleepUntil(beat.deadline);
    // A beat that falls due after the page switched the clock off is not sent.
    if (running.load() && !stopping.load()) hooks.send(beat.number);
  }
}

Clock::~Clock() { stop(); }

void Clock::setRunning(bool on) {
  running_.store(on);
  if (on) {
    // Taking the lock orders this wake-up after the thread's check of the
    // flag, so it cannot be lost.
    std::lock_guard lock(threadLock_);
    wake_.notify_all();
  }
}

bool Clock::parkUntilRunning() {
  std::unique_lock lock(threadLock_);
  wake_.wait(lock, [this] { return running_.load() || stopping_.load(); });
  return !stopping_.load();
}

bool Clock::start(std::function<void(std::uint32_t)> sendTick) {
  std::lock_guard lock(threadLock_);
  if (thread_.joinable()) return true;
  try {
    thread_ = std::thread([this, sendTick = std::move(sendTick)] {
      platform::setThreadName("beat");
      platform::raiseThreadPriority();
      const BeatHooks hooks{
          [] { return platform::MonoClock::now(); },
          [](BeatTime deadline) { platform::sleepUntil(deadline); },
          [this] { return parkUntilRunning(); },
          sendTick,
      };
      runBeatLoop(running_, stopping_, hooks);
    });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void Clock::stop() {
  {
    std::lock_guard lock(threadLock_);
    stopping_.store(true);
    wake_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
}

void registerClockCommands(CommandTable& table, Clock& clock) {
  table.add(QStringLiteral("clock_run"), RunOn::AtOnce, {{QStringLiteral("on"), ArgType::Boolean}},
            [&clock](const QJsonObject& args) {
              clock.setRunning(args.value(QStringLiteral("on")).toBool());
              return CommandOutcome::ok();
            });
}

std::function<void(std::uint32_t)> clockTickSender(EventBus& events) {
  return [&events](std::uint32_t n) { events.send(QStringLiteral("clock-tick"), static_cast<double>(n)); };
}

}  // namespace rv
