#pragma once
// The link thread of one open port: waits for work, paces batches to the
// wire, writes them, and keeps re-sending the frame so the rig heals from any
// lost byte. The decisions are in link_model.h; this is the loop around them.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "serial/link_model.h"
#include "platform/serial_handle.h"

namespace rv {

inline constexpr std::chrono::seconds kWriteStallLimit{2};
inline constexpr char kStalledText[] = "the serial port stopped accepting data";

// Writes all of `data`, carrying on after partial writes and retrying
// attempts that time out or write nothing. Returns the failure's text, or
// nothing once every byte is written: kStalledText when no attempt finished
// the data within `stallLimit` or `stop` was set between attempts, the
// system's text for any other error.
std::optional<std::string> writeWithStallLimit(platform::SerialHandle& port, std::string_view data,
                                               const std::atomic<bool>& stop,
                                               std::chrono::steady_clock::duration stallLimit = kWriteStallLimit);

class LinkThread;

struct LinkThreadStart {
  std::unique_ptr<LinkThread> thread;  // null when it could not be started
  std::string error;                   // why, when it could not
};

class LinkThread {
 public:
  // Called on the link thread, at most once, when a write failed while the
  // stop flag was clear, after every sent value has been forgotten. It owns
  // the report: it should claim the shutdown with `LinkState::requestStop()`
  // (which also ends the port's reader) and report only when that returns
  // true. It may destroy this LinkThread.
  using FailureReport = std::function<void(std::string reason)>;

  // Starts the thread (named "serial-send") with the port's writing handle.
  static LinkThreadStart start(std::shared_ptr<LinkState> state, platform::SerialHandle writer, int baud,
                               FailureReport onFailure);

  // Sets the stop flag and waits for the thread to end, which it does after
  // the write attempt in progress (at most the port's 50 ms timeout). On the
  // link thread itself (a failure report that drops this object) it lets the
  // thread finish on its own instead.
  ~LinkThread();

  // Lets the thread end on its own once the stop flag is set, without waiting
  // for it: for a failure report made on the port's reader thread, which must
  // not wait for the other threads. The thread keeps what it uses alive.
  void detach();

  LinkThread(const LinkThread&) = delete;
  LinkThread& operator=(const LinkThread&) = delete;

 private:
  // Only start() makes one.
  class Key {
    friend class LinkThread;
    Key() = default;
  };

 public:
  explicit LinkThread(Key) {}

 private:
  std::shared_ptr<LinkState> state_;
  std::thread thread_;
};

}  // namespace rv
