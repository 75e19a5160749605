#pragma once
// The host's model of one port's DMX universe and the plain logic of its link:
// the bridge lines it reads, what the page wants each channel to be, what the
// bridge holds as far as the host knows, and the batches that close the gap.
//
// Nothing here waits, sleeps or starts a thread: `LinkModel` is driven
// directly by tests and the fuzz target, `LinkPacer` takes the time it is
// given, and `LinkState` only adds the lock, the wake-up signal and the stop
// flag that the command handler, the reader thread and the link thread share.

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace rv {

// Channels are 1-based; a universe has 512 of them.
inline constexpr int kChannelCount = 512;

// --- The bridge lines the model understands -------------------------------
// Each parser takes the whole line (its command letter included) and returns
// nothing when the line is not of its kind or does not parse.

struct BulkLine {
  std::int64_t start = 0;    // above 0; may lie past 512
  std::vector<int> values;   // at least one, each 0-255
};
struct SetChannelLine {
  int channel = 0;  // 1-512
  int value = 0;    // 0-255
};

// "B" start ":" values: start a decimal integer above 0 (optional "+"); values
// split at ",", trimmed, empty pieces skipped, each a finite decimal number
// rounded half away from zero and held to 0-255.
std::optional<BulkLine> parseBulkLine(std::string_view line);
// "C" channel ":" value: channel 1-512 (optional "+"), value a signed integer
// held to 0-255.
std::optional<SetChannelLine> parseSetChannelLine(std::string_view line);
// "A" value: a signed integer held to 0-255.
std::optional<int> parseAllLine(std::string_view line);
// "Z" length: an unsigned integer (optional "+") held to 1-512.
std::optional<int> parseFrameLengthLine(std::string_view line);

// --- The universe model ------------------------------------------------------

// Not thread-safe: `LinkState` guards it with its mutex.
class LinkModel {
 public:
  // Channel values: -1 means "not known" (want: nothing asked yet; sent: the
  // host cannot say what the bridge holds).
  static constexpr int kUnknown = -1;
  static constexpr int kRefreshChannels = 64;   // forgotten per refresh step
  static constexpr std::size_t kPassThroughBudget = 255;
  static constexpr std::size_t kBatchClose = 256;
  static constexpr int kMaxRunChannels = 60;
  static constexpr int kMaxCleanInRun = 2;
  // A batch of refresh alone is kept short, so a change that arrives while
  // it is on the wire waits only a few milliseconds behind it.
  static constexpr std::size_t kRefreshBatchClose = 64;
  static constexpr int kRefreshRunChannels = 16;

  LinkModel();

  // Takes one body of page lines (each ending with a line feed; a final piece
  // without one counts too). Bulk lines only update want, except that one
  // running past channel 512 is also passed through once per start address
  // until the next frame-length line; every other line is queued to pass
  // through unchanged and, when it parses, updates want or the frame length.
  void takeLines(std::string_view body);

  // True when a batch would not be empty: a line to pass through, or a
  // dirty channel.
  bool hasWork() const;

  // The refresh step: forgets what the bridge holds for the next 64 channel
  // positions, so every known channel of the frame is sent again within
  // eight steps. Channels still waiting from the step before lose their
  // lower place and count as changed.
  void refreshStep();

  // Builds the next batch to write (lines each ending with a line feed) and
  // records it as sent: queued lines first, within 255 bytes, then runs of
  // changed channels, then runs of any dirty channel, as bulk lines until
  // the batch reaches 256 bytes. A batch with nothing but refresh in it
  // closes at 64 bytes with runs of at most 16 channels. Empty when there is
  // no work.
  std::string buildBatch();

  // After a failed write nothing is assumed about the bridge.
  void forgetSent();

  // A channel is dirty when it lies within the frame, its want is known and
  // the bridge is not known to hold it.
  bool isDirty(int channel) const;
  // A dirty channel whose want the page has changed since it was last sent
  // (not one that is dirty only because a refresh step forgot it).
  bool isChanged(int channel) const;

  int want(int channel) const { return want_[static_cast<std::size_t>(channel)]; }
  int sent(int channel) const { return sent_[static_cast<std::size_t>(channel)]; }
  int frameLength() const { return frameLength_; }
  int scanCursor() const { return scanCursor_; }
  int refreshCursor() const { return refreshCursor_; }
  const std::deque<std::string>& pending() const { return pending_; }
  const std::set<std::int64_t>& overflowStarts() const { return overflowStarts_; }

 private:
  void takeLine(std::string line);
  void setWant(int channel, int value);
  void noteSentBy(std::string_view line);
  int appendRun(std::string& batch, int first, int maxChannels);
  void appendRuns(std::string& batch, bool changedOnly, int maxRunChannels, std::size_t close);

  std::deque<std::string> pending_;
  std::set<std::int64_t> overflowStarts_;
  int frameLength_ = kChannelCount;
  int scanCursor_ = 1;
  int refreshCursor_ = 1;
  std::array<std::int16_t, kChannelCount + 1> want_{};  // index 0 is never a channel
  std::array<std::int16_t, kChannelCount + 1> sent_{};
  std::array<bool, kChannelCount + 1> changed_{};
};

// --- Pacing ----------------------------------------------------------------

// The link thread's clock-keeping, with the time handed in: when the wire will
// be idle, when the next refresh step is due, and how long a batch occupies
// the wire.
class LinkPacer {
 public:
  using Clock = std::chrono::steady_clock;
  using Duration = Clock::duration;
  static constexpr std::chrono::milliseconds kRefreshPeriod{250};
  static constexpr std::chrono::milliseconds kEarlyWake{3};

  LinkPacer(int baud, Clock::time_point now);

  // 10 bits a byte on the wire, and 95% of the nominal rate.
  double bytesPerSecond() const { return bytesPerSecond_; }
  Duration wireTime(std::size_t bytes) const;

  bool refreshDue(Clock::time_point now) const { return now - lastRefresh_ >= kRefreshPeriod; }
  Clock::time_point refreshDeadline() const { return lastRefresh_ + kRefreshPeriod; }
  void refreshed(Clock::time_point now) { lastRefresh_ = now; }

  // When to start building the next batch: shortly before the wire is idle,
  // so it is ready as the previous one drains.
  Clock::time_point buildAt() const { return freeAt_ - kEarlyWake; }
  Clock::time_point freeAt() const { return freeAt_; }
  // A batch of `bytes` whose write began at `started` has been accepted.
  void wrote(Clock::time_point started, std::size_t bytes);

 private:
  double bytesPerSecond_;
  Clock::time_point freeAt_;
  Clock::time_point lastRefresh_;
};

// --- The shared state --------------------------------------------------------

// One per open port, shared by the command handler that delivers the page's
// lines, the port's reader thread and its link thread.
class LinkState {
 public:
  // Takes one body under the lock and wakes the link thread; never waits for
  // the wire.
  void takeLines(std::string_view body);

  // Sets the stop flag and wakes the link thread. Returns true only to the
  // one caller that set it, which owns the shutdown (and any report).
  bool requestStop();
  bool stopRequested() const { return stop_.load(); }

  // Runs `f(LinkModel&)` under the lock.
  template <typename F>
  auto withModel(F&& f) {
    std::lock_guard lock(mutex_);
    return f(model_);
  }

 private:
  friend class LinkLoop;

  std::mutex mutex_;
  std::condition_variable wakeUp_;
  std::atomic<bool> stop_{false};
  LinkModel model_;  // guarded by mutex_
};

}  // namespace rv
