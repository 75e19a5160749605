#pragma once
// The OLA output (managed state): the page's universe sent to an olad
// universe on a thread of its own, so neither the window thread nor the
// serial links ever wait for olad.
//
// Threads: start, stop, takeLines and status may be called from any thread
// and take only this object's mutex, briefly; the output thread holds that
// mutex only while reading or updating the model, never while it connects
// or sends. Status reports are made with no lock held.

#include "output/ola_frame.h"
#include "output/ola_output.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace rv {

struct OlaStatus {
  // "off" (the road is not in use), "connecting" (the first attempt),
  // "connected", or "lost" (olad is not there; tried again every second).
  std::string state = "off";
  std::string reason;  // why it is lost; empty otherwise
  unsigned universe = 1;
  std::string address = "localhost:9010";

  bool operator==(const OlaStatus&) const = default;
};

class OlaOutput {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration kRetry = std::chrono::seconds(1);
  using Report = std::function<void(const OlaStatus&)>;
  using MakeClient = std::function<std::unique_ptr<OlaClient>()>;

  explicit OlaOutput(Report report, MakeClient makeClient = makeOlaClient);
  // Ends the output thread and waits for it.
  ~OlaOutput();
  OlaOutput(const OlaOutput&) = delete;
  OlaOutput& operator=(const OlaOutput&) = delete;

  // Sends the universe to olad from now on. Again with the same address keeps
  // the connection and the frame (a reloaded page); another universe gets the
  // whole frame at once. Empty on success, else the text for the page.
  std::string start(unsigned universe, std::string_view address);
  // Ends the output thread; olad keeps what it was last sent.
  void stop();
  // The page's lines for `universe`; never waits for olad.
  std::string takeLines(unsigned universe, std::string_view body);

  OlaStatus status() const;
  DmxFrame::Values values() const;

 private:
  void run();
  void setStatus(std::unique_lock<std::mutex>& lock, std::string state, std::string reason);

  Report report_;
  MakeClient makeClient_;

  mutable std::mutex mutex_;
  std::condition_variable wakeUp_;
  bool stopping_ = false;       // guarded by mutex_
  bool reconnect_ = false;      // guarded by mutex_: the port changed
  std::uint16_t port_ = 9010;   // guarded by mutex_
  OlaStatus status_;            // guarded by mutex_
  DmxFrame frame_;              // guarded by mutex_
  OlaPacer pacer_;              // guarded by mutex_
  std::thread thread_;          // started and joined by start/stop, under threadLock_
  std::mutex threadLock_;       // never taken while holding mutex_
};

}  // namespace rv
