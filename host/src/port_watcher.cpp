/*
 * Runs one background thread that calls the lister and hands a list to the sender only when it
 * differs from the last one sent; the first list is always sent. Between listings the thread
 * sleeps on a condition variable until the next tick or until stop sets the flag. start and stop
 * share the mutex and stopping_, so once stop has run, start never launches a thread again.
 */
#include "port_watcher.h"

#include "events.h"
#include "platform/timing.h"

#include <optional>
#include <system_error>
#include <utility>

namespace rv {

PortWatcher::PortWatcher(Lister list, Sender send, std::chrono::milliseconds period)
    : list_(std::move(list)), send_(std::move(send)), period_(period) {}

PortWatcher::~PortWatcher() { stop(); }

bool PortWatcher::start() {
  std::lock_guard lock(mutex_);
  // A second call while running returns true without a new thread; a call after stop returns
  // false.
  if (thread_.joinable() || stopping_) return thread_.joinable();
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void PortWatcher::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void PortWatcher::run() {
  platform::setThreadName("port-watcher");
  std::optional<PortList> previous;
  auto next = platform::MonoClock::now();
  for (;;) {
    PortList ports = list_();
    if (!previous || *previous != ports) {
      send_(ports);
      previous = std::move(ports);
    }
    // Counted from the schedule, not from the end of a slow listing.
    next += period_;
    const auto now = platform::MonoClock::now();
    // A listing that overran the period is followed by one immediate listing, not by a burst that
    // catches up every missed tick.
    if (next < now) next = now;
    std::unique_lock lock(mutex_);
    // wait_until returns the predicate's value, so true means stop was asked, even if it was asked
    // before the wait began.
    if (wake_.wait_until(lock, next, [this] { return stopping_; })) return;
  }
}

PortWatcher::Sender portListSender(EventBus& events) {
  return [&events](const PortList& ports) { events.send(QStringLiteral("serial-ports"), toJson(ports)); };
}

}  // namespace rv
