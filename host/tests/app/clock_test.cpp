// The steady beat: its schedule and loop on a virtual clock, the clock_run
// command, and one short run of the real beat thread.

#include "app/clock.h"
#include "app/commands.h"

#include <QDir>
#include <QFile>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace rv {
namespace {

using namespace std::chrono_literals;
using Ms = std::chrono::milliseconds;

// Drives runBeatLoop on virtual time. Each sleep lands on its deadline, late
// by whatever the script says for that beat; onBeat may switch the beat off
// or end the run; parking either switches the beat back on after a pause or
// ends the run.
struct VirtualBeat {
  struct Tick {
    std::uint32_t n;
    Ms at;
  };

  BeatTime origin = BeatTime{} + 1000s;
  BeatTime now = origin;
  std::atomic<bool> running{true};
  std::atomic<bool> stopping{false};
  std::vector<Tick> ticks;
  std::function<Ms(std::uint32_t sleepIndex)> lateness = [](std::uint32_t) { return 0ms; };
  std::function<void(VirtualBeat&)> onBeat = [](VirtualBeat&) {};
  std::function<void(BeatTime deadline)> duringSleep = [](BeatTime) {};
  std::deque<Ms> parkThenRunAfter;
  std::uint32_t sleeps = 0;
  int parks = 0;

  Ms elapsed() const { return std::chrono::duration_cast<Ms>(now - origin); }

  void run() {
    const BeatHooks hooks{
        [this] { return now; },
        [this](BeatTime deadline) {
          duringSleep(deadline);
          if (deadline > now) now = deadline;
          now += lateness(++sleeps);
        },
        [this] {
          ++parks;
          if (parkThenRunAfter.empty()) return false;
          now += parkThenRunAfter.front();
          parkThenRunAfter.pop_front();
          running = true;
          return true;
        },
        [this](std::uint32_t n) {
          ticks.push_back({n, elapsed()});
          onBeat(*this);
        },
    };
    runBeatLoop(running, stopping, hooks);
  }

  void stopAfterTicks(std::size_t count) {
    onBeat = [count](VirtualBeat& b) {
      if (b.ticks.size() >= count) b.stopping = true;
    };
  }
};

std::vector<std::uint32_t> numbers(const std::vector<VirtualBeat::Tick>& ticks) {
  std::vector<std::uint32_t> out;
  for (const auto& t : ticks) out.push_back(t.n);
  return out;
}

std::vector<long> times(const std::vector<VirtualBeat::Tick>& ticks) {
  std::vector<long> out;
  for (const auto& t : ticks) out.push_back(static_cast<long>(t.at.count()));
  return out;
}

TEST(BeatLoopTest, BeatsAreNumberedFromOneOnTheFiftyMillisecondGrid) {
  VirtualBeat beat;
  beat.stopAfterTicks(5);
  beat.run();
  EXPECT_EQ(numbers(beat.ticks), (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(times(beat.ticks), (std::vector<long>{50, 100, 150, 200, 250}));
}

TEST(BeatLoopTest, LateWakeUpsDoNotShiftTheSchedule) {
  VirtualBeat beat;
  beat.lateness = [](std::uint32_t i) { return i % 2 ? 3ms : 0ms; };
  beat.stopAfterTicks(4);
  beat.run();
  EXPECT_EQ(times(beat.ticks), (std::vector<long>{53, 100, 153, 200}));
}

// One stall, at the third beat's sleep, of the given length.
struct StallRow {
  const char* what;
  Ms stall;
  std::vector<std::uint32_t> numbers;
  std::vector<long> times;
};

TEST(BeatLoopTest, AStallIsCaughtUpWithin200MsAndResyncedBeyond) {
  const StallRow rows[] = {
      // Beat 3 (due at 150) comes 150 ms late; 4, 5 and 6 fell due meanwhile
      // and follow at once; then the old grid goes on.
      {"150 ms late", 150ms, {1, 2, 3, 4, 5, 6, 7, 8}, {50, 100, 300, 300, 300, 300, 350, 400}},
      // Beat 4 is then exactly 200 ms behind: still caught up.
      {"250 ms late", 250ms, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {50, 100, 400, 400, 400, 400, 400, 400, 450}},
      // One millisecond more and it is more than 200 ms behind: missed beats
      // are dropped and a fresh schedule starts, numbered from 1.
      {"251 ms late", 251ms, {1, 2, 3, 1, 2}, {50, 100, 401, 451, 501}},
      {"300 ms late", 300ms, {1, 2, 3, 1, 2}, {50, 100, 450, 500, 550}},
  };
  for (const StallRow& row : rows) {
    VirtualBeat beat;
    beat.lateness = [stall = row.stall](std::uint32_t i) { return i == 3 ? stall : 0ms; };
    beat.stopAfterTicks(row.numbers.size());
    beat.run();
    EXPECT_EQ(numbers(beat.ticks), row.numbers) << row.what;
    EXPECT_EQ(times(beat.ticks), row.times) << row.what;
  }
}

TEST(BeatLoopTest, ABeatThatFallsDueAfterSwitchingOffIsNotSent) {
  VirtualBeat beat;
  // The page switches the beat off while the thread sleeps towards beat 3.
  beat.duringSleep = [&](BeatTime deadline) {
    if (deadline == beat.origin + 150ms) beat.running = false;
  };
  beat.run();  // parks once with nothing queued, which ends the run
  EXPECT_EQ(numbers(beat.ticks), (std::vector<std::uint32_t>{1, 2}));
  EXPECT_EQ(beat.parks, 1);
}

TEST(BeatLoopTest, SwitchingOffAndOnRestartsTheNumberingOnAFreshSchedule) {
  VirtualBeat beat;
  beat.onBeat = [](VirtualBeat& b) {
    if (b.ticks.size() == 3) b.running = false;
    if (b.ticks.size() == 5) b.stopping = true;
  };
  beat.parkThenRunAfter = {Ms(1000)};
  beat.run();
  // Off at beat 3 (150 ms): the loop parks, is switched on again 1000 ms
  // later and counts from 1 on a schedule starting then.
  EXPECT_EQ(numbers(beat.ticks), (std::vector<std::uint32_t>{1, 2, 3, 1, 2}));
  EXPECT_EQ(times(beat.ticks), (std::vector<long>{50, 100, 150, 1200, 1250}));
}

TEST(BeatLoopTest, ItStartsParkedWhenNothingWantsBeats) {
  VirtualBeat beat;
  beat.running = false;
  beat.run();
  EXPECT_TRUE(beat.ticks.empty());
  EXPECT_EQ(beat.parks, 1);
}

TEST(ClockRunCommandTest, SwitchesTheBeatAndRefusesBadArguments) {
  QThreadPool pool;
  CommandTable table(pool);
  Clock clock;
  registerClockCommands(table, clock);

  auto run = [&](const QJsonValue& args) {
    std::optional<CommandOutcome> answer;
    table.call({"clock_run", args, {}}, [&](const CommandOutcome& o) { answer = o; });
    return answer.value();
  };
  EXPECT_TRUE(run(QJsonObject{{"on", true}}).isOk);
  EXPECT_TRUE(clock.isRunning());
  const CommandOutcome refused = run(QJsonObject{{"on", 0}});
  EXPECT_FALSE(refused.isOk);
  EXPECT_TRUE(clock.isRunning()) << "a refused call changed the beat";
  const CommandOutcome off = run(QJsonObject{{"on", false}});
  EXPECT_TRUE(off.isOk);
  EXPECT_TRUE(off.value.isNull());
  EXPECT_FALSE(clock.isRunning());
}

// Ticks of the real beat thread, collected from it.
class TickLog {
 public:
  void add(std::uint32_t n) {
    std::lock_guard lock(mutex_);
    ticks_.push_back(n);
    changed_.notify_all();
  }
  bool waitForCount(std::size_t count, Ms timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return ticks_.size() >= count; });
  }
  std::vector<std::uint32_t> ticks() {
    std::lock_guard lock(mutex_);
    return ticks_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::uint32_t> ticks_;
};

bool aThreadIsNamed(const QString& name) {
  for (const QString& task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
    if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name.toUtf8()) return true;
  }
  return false;
}

TEST(ClockThreadTest, TheRealBeatCountsFromOneStopsWhenOffAndRestartsAtOne) {
  TickLog log;
  Clock clock;
  ASSERT_TRUE(clock.start([&log](std::uint32_t n) { log.add(n); }));

  clock.setRunning(true);
  ASSERT_TRUE(log.waitForCount(4, 5s));
  EXPECT_TRUE(aThreadIsNamed("beat"));
  clock.setRunning(false);
  const std::size_t atOff = log.ticks().size();
  // Long enough for the thread to wake from its current sleep and park.
  std::this_thread::sleep_for(200ms);
  const std::size_t afterOff = log.ticks().size();
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(log.ticks().size(), afterOff) << "beats went on after the beat was switched off";
  EXPECT_LE(afterOff, atOff + 1) << "only a beat already being sent may follow switching off";

  clock.setRunning(true);
  ASSERT_TRUE(log.waitForCount(afterOff + 2, 5s));
  clock.stop();

  const std::vector<std::uint32_t> ticks = log.ticks();
  for (std::size_t i = 0; i < afterOff; ++i) EXPECT_EQ(ticks[i], i + 1) << "first run, tick " << i;
  EXPECT_EQ(ticks[afterOff], 1u);
  EXPECT_EQ(ticks[afterOff + 1], 2u);
}

}  // namespace
}  // namespace rv
