#pragma once
// The port watcher: a thread for the life of the host that tells the pages
// about the first port list and every change (`serial-ports`). It lists
// again as soon as the system reports that devices came or went, and at
// least once a second whatever it hears — once a minute where the system
// reports its devices' comings and goings itself. The lister is told whether the
// system reported a change among its own ports since the last list, so that
// a quiet second can be answered from what is known.
//
// A cable pulled and put back quickly can leave the list as it was: same
// device, same path. When the system saw the port go, the pages are sent
// the list without it first, so they see it leave and come back.

#include "platform/port_changes.h"
#include "serial/serial_ports.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace rv {

class EventBus;

// What to send after a list: nothing when the ports are as they were; the
// list when they changed; the list without the ports that `removed` (full
// paths the system reported gone) shows went away and are back, then the
// list. Every list is sent when there was none before.
std::vector<PortList> portListsToSend(const std::optional<ListedPorts>& previous, const ListedPorts& now,
                                      const std::vector<QString>& removed);

class PortWatcher {
 public:
  // `changeReported`: the system reported a change where its own ports
  // live since the last list, or there was no list before.
  using Lister = std::function<ListedPorts(bool changeReported)>;
  using Sender = std::function<void(const PortList&)>;

  struct Timing {
    // The longest time between two lists.
    std::chrono::milliseconds period{1000};
    // From the first change reported to the list, so that a registration
    // being written or a device being set up is complete when listed.
    std::chrono::milliseconds settle{50};
    // The longest time between two lists where the system reports devices
    // coming and going: the list is then only a safety net against an event
    // lost, and an idle watcher costs next to nothing.
    std::chrono::milliseconds periodHearingDevices{60000};
  };

  // Without `changes` the watcher only lists on its period.
  PortWatcher(Lister list, Sender send, std::unique_ptr<platform::PortChanges> changes, Timing timing);
  PortWatcher(Lister list, Sender send, std::unique_ptr<platform::PortChanges> changes)
      : PortWatcher(std::move(list), std::move(send), std::move(changes), Timing{}) {}
  // Stops the thread and waits for it.
  ~PortWatcher();
  PortWatcher(const PortWatcher&) = delete;
  PortWatcher& operator=(const PortWatcher&) = delete;

  // Starts the thread (once). False when the system refuses a thread.
  bool start();
  // Ends the thread and waits for it; a list in progress is finished first.
  void stop();

 private:
  void run();

  Lister list_;
  Sender send_;
  std::unique_ptr<platform::PortChanges> changes_;
  Timing timing_;
  std::atomic<bool> stopping_{false};
  std::mutex threadMutex_;  // start and stop
  std::thread thread_;
};

// The system's ports and the virtual-port folder's registrations, the
// system's part taken in full only when it may have changed.
PortWatcher::Lister systemPortLister(const QString& virtualFolder);

// The watcher's lists as `serial-ports` events.
PortWatcher::Sender portListSender(EventBus& events);

}  // namespace rv
