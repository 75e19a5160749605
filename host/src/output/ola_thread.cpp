/*
 * Runs the OLA road on its own thread. start and stop create and join the thread under
 * threadLock_. The page's lines land in frame_ through takeLines, which wakes the thread. Each
 * pass of run chooses one step: drop the client for a new port, connect, send a due frame, or
 * wait. All shared fields sit under mutex_, and setStatus reports each change with that lock
 * released.
 */
#include "output/ola_thread.h"

#include "platform/timing.h"

#include <utility>

namespace rv {

OlaOutput::OlaOutput(Report report, MakeClient makeClient)
    : report_(std::move(report)), makeClient_(std::move(makeClient)) {}

OlaOutput::~OlaOutput() { stop(); }

std::string OlaOutput::start(unsigned universe, std::string_view address) {
  // Checked first, so a build without OLA never starts a thread.
  if (!olaBuilt()) return olaMissingText();
  if (universe < 1 || universe > 65535) return "the OLA universe must be a number from 1 to 65535";
  const OlaAddress parsed = parseOlaAddress(address);
  if (!parsed.error.empty()) return parsed.error;

  // threadLock_ is taken before mutex_, the only order used, so start and stop cannot interleave
  // thread creation and join.
  std::lock_guard threadGuard(threadLock_);
  std::unique_lock lock(mutex_);
  const bool running = thread_.joinable();
  // A new universe on a running thread: forget makes the next frame go at once to the new
  // universe.
  if (running && universe != status_.universe) pacer_.forget();
  // The thread sees reconnect_, drops its client and connects to the new port.
  if (running && parsed.port != port_) reconnect_ = true;
  port_ = parsed.port;
  status_.universe = universe;
  // Kept as the caller wrote it, surrounding spaces included, since parseOlaAddress only trims its
  // own copy.
  status_.address = std::string(address);
  if (running) {
    // Already running: the thread picks up the new settings on its next pass, so the connection
    // and the frame are kept.
    wakeUp_.notify_all();
    return {};
  }
  stopping_ = false;
  reconnect_ = false;
  pacer_.forget();
  setStatus(lock, "connecting", {});
  // setStatus above may have released mutex_ to report, but threadLock_ is still held, so no
  // second start or stop slips in.
  thread_ = std::thread([this] { run(); });
  return {};
}

void OlaOutput::stop() {
  std::lock_guard threadGuard(threadLock_);
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wakeUp_.notify_all();
  // mutex_ is released before the join because run needs it to see stopping_ and leave.
  thread_.join();
  std::unique_lock lock(mutex_);
  // "off" is set only after the thread has ended, and from then on takeLines is refused.
  setStatus(lock, "off", {});
}

std::string OlaOutput::takeLines(unsigned universe, std::string_view body) {
  std::lock_guard lock(mutex_);
  if (status_.state == "off") return "the OLA output is not running";
  // Example: running universe 3 and lines for 4 give "the OLA output sends universe 3".
  if (universe != status_.universe) return "the OLA output sends universe " + std::to_string(status_.universe);
  const auto before = frame_.version();
  frame_.takeLines(body);
  // Wakes the thread only on a real change. Unchanged frames are resent by the pacer's one-second
  // refresh.
  if (frame_.version() != before) wakeUp_.notify_all();
  return {};
}

OlaStatus OlaOutput::status() const {
  std::lock_guard lock(mutex_);
  return status_;
}

DmxFrame::Values OlaOutput::values() const {
  std::lock_guard lock(mutex_);
  return frame_.values();
}

void OlaOutput::setStatus(std::unique_lock<std::mutex>& lock, std::string state, std::string reason) {
  // An unchanged state and reason are not reported again, so a "lost" with the same reason stays
  // quiet across retries.
  if (status_.state == state && status_.reason == reason) return;
  status_.state = std::move(state);
  status_.reason = std::move(reason);
  const OlaStatus copy = status_;
  // The report runs without the lock, so the callback may call status() without deadlock; fields
  // may change before the lock is taken again.
  lock.unlock();
  report_(copy);
  lock.lock();
}

void OlaOutput::run() {
  platform::raiseThreadPriority();
  std::unique_ptr<OlaClient> client;
  // Set to now so that the first pass connects at once.
  Clock::time_point retryAt = Clock::now();
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    const auto now = Clock::now();
    if (reconnect_) {
      reconnect_ = false;
      client.reset();
      retryAt = now;
    }
    if (!client && now >= retryAt) {
      // The port is copied while locked, because the lock is dropped for the connect.
      const std::uint16_t port = port_;
      lock.unlock();
      // Making and connecting a client happens without the lock, so takeLines and status never
      // wait for olad.
      auto fresh = makeClient_();
      std::string error = fresh->connect(port);
      lock.lock();
      if (error.empty()) {
        client = std::move(fresh);
        // olad may hold nothing of ours: the whole look goes at once.
        pacer_.forget();
        setStatus(lock, "connected", {});
      } else {
        // Failed connects are tried again kRetry later, counted from after the failed attempt.
        retryAt = Clock::now() + kRetry;
        setStatus(lock, "lost", std::move(error));
      }
      // Loops back so stopping_, reconnect_ and a due send are all checked again before any wait.
      continue;
    }
    if (client && pacer_.sendDue(now, frame_.version())) {
      // Values, version and universe are copied under the lock, so the send uses one consistent
      // frame.
      const auto values = frame_.values();
      const auto version = frame_.version();
      const unsigned universe = status_.universe;
      lock.unlock();
      std::string error = client->send(universe, values);
      lock.lock();
      if (error.empty()) {
        // Records the version that was sent, so changes that arrived during the send still count
        // as due.
        pacer_.sent(now, version);
      } else {
        client.reset();
        retryAt = Clock::now() + kRetry;
        setStatus(lock, "lost", std::move(error));
      }
      continue;
    }
    // Sleeps until the pacer's next due time or the retry time. takeLines, start and stop wake it
    // early.
    const auto wakeAt = client ? pacer_.nextSend(frame_.version()) : retryAt;
    // An early or spurious wake is harmless, since the loop works out again what is due.
    wakeUp_.wait_until(lock, wakeAt);
  }
}

}  // namespace rv
