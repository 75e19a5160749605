/*
 * Watches the system's serial ports on a thread and sends the port list to the page.
 * PortWatcher::run lists the ports once per period and then waits on a PortChanges source until
 * the next list is due. A reported change brings the next list forward to a short settle time
 * after it, and the names reported gone are collected for that list. portListsToSend compares the
 * new list with the previous one to decide which lists to send. When no change source is given,
 * PeriodOnly just waits out the period.
 */
#include "serial/port_watcher.h"

#include "app/events.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <set>
#include <system_error>
#include <utility>

namespace rv {

namespace {

// When the system cannot report changes: waits out the deadline, or a wake.
class PeriodOnly final : public platform::PortChanges {
 public:
  platform::PortChangeReport waitUntil(platform::MonoClock::time_point deadline) override {
    std::unique_lock lock(mutex_);
    // The predicate keeps a wake that came before the wait from being lost, and clearing woken_
    // afterwards lets the next wait sleep again.
    wake_.wait_until(lock, deadline, [this] { return woken_; });
    woken_ = false;
    return {};
  }
  void wake() override {
    {
      std::lock_guard lock(mutex_);
      woken_ = true;
    }
    wake_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool woken_ = false;
};

// A name the system reported gone that was this port: its path, the device
// its path led to, or the registration file it came from.
bool wentAway(const ListedPort& port, const std::set<QString>& removed) {
  return removed.count(port.info.path) > 0 || (!port.device.isEmpty() && removed.count(port.device) > 0) ||
         (!port.registration.isEmpty() && removed.count(port.registration) > 0);
}

}  // namespace

std::vector<PortList> portListsToSend(const std::optional<ListedPorts>& previous, const ListedPorts& now,
                                      const std::vector<QString>& removed) {
  PortList ports = portInfos(now);
  // The first list is always sent.
  if (!previous) return {ports};

  const std::set<QString> gone(removed.begin(), removed.end());
  std::set<QString> back;
  for (const ListedPort& before : *previous) {
    if (!wentAway(before, gone)) continue;
    const bool listed = std::any_of(now.begin(), now.end(),
                                    [&](const ListedPort& port) { return port.info.path == before.info.path; });
    if (listed) back.insert(before.info.path);
  }
  // A port that was reported gone yet is listed again under the same path is sent first without it
  // and then with it, so the page sees it leave and return instead of an unchanged list that would
  // not be sent at all.
  if (!back.empty()) {
    PortList without;
    for (const PortInfo& port : ports) {
      if (!back.count(port.path)) without.push_back(port);
    }
    return {std::move(without), std::move(ports)};
  }
  // Otherwise a list equal to the last one sends nothing.
  if (portInfos(*previous) == ports) return {};
  return {ports};
}

PortWatcher::PortWatcher(Lister list, Sender send, std::unique_ptr<platform::PortChanges> changes, Timing timing)
    : list_(std::move(list)),
      send_(std::move(send)),
      changes_(changes ? std::move(changes) : std::make_unique<PeriodOnly>()),
      timing_(timing) {}

PortWatcher::~PortWatcher() { stop(); }

bool PortWatcher::start() {
  std::lock_guard lock(threadMutex_);
  // After stop has run, no new thread is made; a call while a thread runs reports success without
  // starting another.
  if (thread_.joinable() || stopping_) return thread_.joinable();
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void PortWatcher::stop() {
  std::lock_guard lock(threadMutex_);
  stopping_ = true;
  changes_->wake();
  if (thread_.joinable()) thread_.join();
}

void PortWatcher::run() {
  using platform::MonoClock;
  platform::setThreadName("port-watcher");
  std::optional<ListedPorts> previous;
  std::vector<QString> removed;
  bool changeReported = true;
  const auto period = changes_->hearsDevices() ? timing_.periodHearingDevices : timing_.period;
  while (!stopping_) {
    // Counted from the start of the list, not from the end of a slow one.
    const auto nextList = MonoClock::now() + period;
    ListedPorts ports = list_(changeReported);
    for (const PortList& list : portListsToSend(previous, ports, removed)) send_(list);
    previous = std::move(ports);
    removed.clear();
    changeReported = false;

    // Changes reported while listing are still queued: they bring the next
    // list forward, so none is missed.
    std::optional<MonoClock::time_point> settled;
    for (;;) {
      const auto deadline = settled ? std::min(*settled, nextList) : nextList;
      platform::PortChangeReport report = changes_->waitUntil(deadline);
      if (stopping_) return;
      if (report.changed) {
        // Stays true once any report in this wait concerned system ports, and is handed to the
        // lister for the next list.
        changeReported = changeReported || report.systemPorts;
        removed.insert(removed.end(), report.removed.begin(), report.removed.end());
        // Only the first change sets the settle point, so a burst of changes does not keep pushing
        // the list back.
        if (!settled) settled = MonoClock::now() + timing_.settle;
      }
      // A change that arrives early only shortens the deadline; the list is taken once the
      // deadline has passed.
      if (MonoClock::now() >= deadline) break;
    }
  }
}

PortWatcher::Lister systemPortLister(const QString& virtualFolder) {
  return [virtualFolder, cache = std::make_shared<SystemPortCache>()](bool changeReported) {
    return listPortsWithOrigins(virtualFolder, *cache, changeReported);
  };
}

PortWatcher::Sender portListSender(EventBus& events) {
  return [&events](const PortList& ports) { events.send(QStringLiteral("serial-ports"), toJson(ports)); };
}

}  // namespace rv
