#pragma once
// The port watcher: a thread for the life of the host that lists the serial
// ports every second and tells the pages about the first list and every
// change (`serial-ports`).

#include "serial_ports.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace rv {

class EventBus;

class PortWatcher {
 public:
  using Lister = std::function<PortList()>;
  using Sender = std::function<void(const PortList&)>;

  static constexpr std::chrono::milliseconds kPeriod{1000};

  PortWatcher(Lister list, Sender send, std::chrono::milliseconds period = kPeriod);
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
  std::chrono::milliseconds period_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;  // guarded by mutex_
  std::thread thread_;
};

// The watcher's lists as `serial-ports` events.
PortWatcher::Sender portListSender(EventBus& events);

}  // namespace rv
