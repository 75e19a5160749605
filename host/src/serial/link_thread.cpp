/*
 * Runs one port's link thread. LinkThread::start moves the shared state, the writing handle and
 * the failure report into a LinkLoop that runs on a new thread. The loop holds the state's mutex
 * while it waits for work and builds a batch, and releases it while it sleeps until the pacer's
 * build time and while it writes, so the command handler can add lines meanwhile.
 * writeWithStallLimit pushes each batch out in attempts. On a failure the model forgets what was
 * sent and, unless the port is stopping, the report is called before the loop ends. The destructor
 * sets the stop flag and joins, except on the link thread itself.
 */
#include "serial/link_thread.h"

#include <system_error>
#include <utility>

#include "platform/timing.h"
#include "serial/link_trace.h"

namespace rv {

using Clock = std::chrono::steady_clock;

std::optional<std::string> writeWithStallLimit(platform::SerialHandle& port, std::string_view data,
                                               const std::atomic<bool>& stop, Clock::duration stallLimit) {
  // The deadline covers the whole batch, not each attempt: a bridge that accepts a few bytes on
  // every attempt still fails once stallLimit passes without the data finished.
  const auto deadline = Clock::now() + stallLimit;
  std::size_t written = 0;
  while (written < data.size()) {
    const platform::SerialIo io = port.write(data.substr(written));
    if (io.failed()) return io.error;
    written += io.bytes;
    // Checked before the stop and deadline test, so a write that completes late or while stopping
    // still counts as success.
    if (written == data.size()) break;
    // Each attempt is bounded by the port's timeout, so a closing port or a
    // stalled bridge is noticed within one attempt of it happening.
    if (stop.load() || Clock::now() >= deadline) return std::string(kStalledText);
  }
  return std::nullopt;
}

// The thread's body. It owns everything it touches (the state by reference
// count, the writing handle, the report), so it can outlive its LinkThread.
class LinkLoop {
 public:
  LinkLoop(std::shared_ptr<LinkState> state, platform::SerialHandle writer, int baud,
           LinkThread::FailureReport onFailure)
      : state_(std::move(state)), writer_(std::move(writer)), baud_(baud), onFailure_(std::move(onFailure)) {}

  void run() {
    platform::setThreadName("serial-send");
    platform::raiseThreadPriority();
    LinkState& s = *state_;
    LinkModel& model = s.model_;
    LinkPacer pacer(baud_, Clock::now());

    std::unique_lock lock(s.mutex_);
    for (;;) {
      if (s.stop_.load()) return;
      if (!waitForWork(lock, pacer)) return;

      lock.unlock();
      linktrace::workTaken();
      // The batch is built only after this sleep, so it carries whatever the page asked for while
      // the previous batch drained.
      platform::sleepUntil(pacer.buildAt());
      const auto woke = Clock::now();
      if (s.stop_.load()) return;
      lock.lock();
      const std::string batch = model.buildBatch();
      // An empty batch goes back to waiting instead of writing nothing.
      if (batch.empty()) continue;
      lock.unlock();

      const auto started = Clock::now();
      if (auto failure = writeWithStallLimit(writer_, batch, s.stop_)) {
        lock.lock();
        model.forgetSent();
        lock.unlock();
        // A failure caused by stopping is not reported. The report may destroy the LinkThread, so
        // the loop returns straight after it.
        if (!s.stop_.load()) onFailure_(std::move(*failure));
        return;
      }
      pacer.wrote(started, batch.size());
      linktrace::batchWritten(woke, started, Clock::now(), batch);
      lock.lock();
    }
  }

 private:
  // Runs refresh steps while waiting, with the lock held except while asleep.
  // Returns false when the port is stopping.
  bool waitForWork(std::unique_lock<std::mutex>& lock, LinkPacer& pacer) {
    LinkState& s = *state_;
    for (;;) {
      const auto now = Clock::now();
      if (pacer.refreshDue(now)) {
        s.model_.refreshStep();
        pacer.refreshed(now);
      } else if (s.model_.hasWork()) {
        return true;
      } else {
        // Ends at the next refresh deadline or on a wake from takeLines or requestStop; a spurious
        // wake just goes round the loop again.
        s.wakeUp_.wait_until(lock, pacer.refreshDeadline());
      }
      if (s.stop_.load()) return false;
    }
  }

  std::shared_ptr<LinkState> state_;
  platform::SerialHandle writer_;
  int baud_;
  LinkThread::FailureReport onFailure_;
};

LinkThreadStart LinkThread::start(std::shared_ptr<LinkState> state, platform::SerialHandle writer, int baud,
                                  FailureReport onFailure) {
  auto link = std::make_unique<LinkThread>(Key());
  link->state_ = state;
  try {
    link->thread_ = std::thread([loop = LinkLoop(std::move(state), std::move(writer), baud,
                                                 std::move(onFailure))]() mutable { loop.run(); });
  } catch (const std::system_error& e) {
    return {nullptr, e.code().message()};
  }
  return {std::move(link), {}};
}

LinkThread::~LinkThread() {
  if (!thread_.joinable()) return;
  // A failure report that drops the LinkThread runs on this thread, and joining itself would
  // throw, so the thread is detached and ends after the report returns.
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();
    return;
  }
  state_->requestStop();
  thread_.join();
}

void LinkThread::detach() {
  if (thread_.joinable()) thread_.detach();
}

}  // namespace rv
