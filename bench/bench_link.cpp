// Link benchmark: the real link thread on a pseudo-terminal into the virtual
// bridge at 115 200 baud, beside the naive road (every page line written
// straight to the port). Prints figures only.
//
//   bench_link [--seconds N] [--single N] [--sim PATH]
//
// Saturation: a 32-fixture rig (378 channels) whose every value moves on
// every 50 ms beat, for --seconds (default 30). Single change: --single
// (default 100) one-channel changes on an otherwise idle link.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <QJsonObject>

#include "serial/link_bridge_sim.h"
#include "serial/link_model.h"
#include "serial/link_thread.h"
#include "platform/serial_handle.h"
#include "platform/timing.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr double kWireBytesPerSecond = 11520.0;
constexpr auto kBeat = 50ms;

double nowMs() {
  return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

// --- The rig -------------------------------------------------------------

struct Fixture {
  int address;
  int channels;
};

// 8 moving heads, 8 LED bars, 14 pars, a fogger and a hazer: 32 fixtures.
std::vector<Fixture> arenaRig() {
  std::vector<Fixture> rig;
  int address = 1;
  const auto add = [&](int count, int channels) {
    for (int i = 0; i < count; ++i, address += channels) rig.push_back({address, channels});
  };
  add(8, 16);
  add(8, 22);
  add(14, 5);
  add(2, 2);
  return rig;
}

int frameEnd(const std::vector<Fixture>& rig) { return rig.back().address + rig.back().channels - 1; }

// Every value moves by one on every beat.
int valueAt(int channel, long beat) { return static_cast<int>((beat + channel * 7) % 256); }

std::string fixtureLine(const Fixture& f, long beat) {
  std::string line = "B" + std::to_string(f.address) + ":";
  for (int ch = f.address; ch < f.address + f.channels; ++ch) {
    line += std::to_string(valueAt(ch, beat));
    line += ch + 1 < f.address + f.channels ? "," : "\n";
  }
  return line;
}

// --- A road to the bridge -------------------------------------------------

// Where the page's lines go: the host's link (universe model and link thread)
// or straight onto the port.
class Road {
 public:
  virtual ~Road() = default;
  virtual void send(const std::string& body) = 0;
};

class PacedRoad : public Road {
 public:
  explicit PacedRoad(rv::platform::SerialHandle writer) {
    auto started = rv::LinkThread::start(state_, std::move(writer), 115200, [this](std::string reason) {
      if (state_->requestStop()) std::fprintf(stderr, "link failed: %s\n", reason.c_str());
    });
    if (!started.thread) {
      std::fprintf(stderr, "could not start the link thread: %s\n", started.error.c_str());
      std::exit(1);
    }
    link_ = std::move(started.thread);
  }
  void send(const std::string& body) override { state_->takeLines(body); }

 private:
  std::shared_ptr<rv::LinkState> state_ = std::make_shared<rv::LinkState>();
  std::unique_ptr<rv::LinkThread> link_;
};

// Each line written to the port as it comes, in order, by a writer thread
// (a write blocks while the port's buffer is full, as it does for a page
// writing to a serial port itself).
class NaiveRoad : public Road {
 public:
  explicit NaiveRoad(rv::platform::SerialHandle writer) : port_(std::move(writer)) {
    writer_ = std::thread([this] { run(); });
  }
  ~NaiveRoad() override {
    {
      std::lock_guard lock(mutex_);
      queue_.clear();
      stop_ = true;
    }
    changed_.notify_all();
    writer_.join();
  }
  void send(const std::string& body) override {
    {
      std::lock_guard lock(mutex_);
      std::size_t from = 0;
      while (from < body.size()) {
        const auto feed = body.find('\n', from);
        queue_.push_back(body.substr(from, feed - from + 1));
        from = feed + 1;
      }
    }
    changed_.notify_all();
  }
 private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return stop_.load() || !queue_.empty(); });
      if (stop_) return;
      const std::string line = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      if (auto failure = rv::writeWithStallLimit(port_, line, stop_, 10s)) {
        if (!stop_) std::fprintf(stderr, "naive write failed: %s\n", failure->c_str());
      }
      lock.lock();
    }
  }

  rv::platform::SerialHandle port_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> queue_;
  std::atomic<bool> stop_{false};
  std::thread writer_;
};

// --- What the bridge applied ---------------------------------------------

class Applied {
 public:
  void add(const rv::testing::AppliedCommand& c) {
    std::lock_guard lock(mutex_);
    if (c.cmd == "B" || c.cmd == "C") {
      for (std::size_t k = 0; k < c.values.size(); ++k) events_.push_back({c.t, c.start + static_cast<int>(k), c.values[k]});
    }
    changed_.notify_all();
  }
  struct Event {
    double t;
    int channel;
    int value;
  };
  std::vector<Event> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(events_, {});
  }
  // Waits until the bridge applies `value` on `channel` at `after` or later;
  // returns when it first did, in ms.
  std::optional<double> waitFor(int channel, int value, double after, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    std::optional<double> at;
    changed_.wait_for(lock, timeout, [&] {
      for (const auto& e : events_) {
        if (e.t >= after && e.channel == channel && e.value == value) {
          at = e.t;
          return true;
        }
      }
      return false;
    });
    return at;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Event> events_;
};

// --- Figures ----------------------------------------------------------------

struct Percentiles {
  double p50 = NAN, p99 = NAN, max = NAN;
  std::size_t count = 0;
};

Percentiles percentiles(std::vector<double> v) {
  Percentiles p;
  p.count = v.size();
  if (v.empty()) return p;
  std::sort(v.begin(), v.end());
  const auto at = [&](double q) { return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))]; };
  p.p50 = at(0.50);
  p.p99 = at(0.99);
  p.max = v.back();
  return p;
}

struct RoadFigures {
  double wireShare = 0;
  double updatesPerSecond = 0;
  Percentiles staleness;
  std::size_t undelivered = 0;
  double oldestUndeliveredMs = 0;
  Percentiles single;
};

// Staleness: for each value the page asked for, the time until the bridge
// held it or a later value of the same channel. Values a channel is sent are
// always in the order they were asked for, so each applied value settles
// every earlier request of its channel not yet settled.
void measureStaleness(const std::map<int, std::vector<std::pair<double, int>>>& wanted,
                      std::vector<Applied::Event> applied, double endMs, RoadFigures& figures) {
  std::sort(applied.begin(), applied.end(), [](const auto& a, const auto& b) { return a.t < b.t; });
  std::map<int, std::size_t> settled;  // per channel: requests before this index are settled
  std::vector<double> ages;
  for (const auto& e : applied) {
    const auto found = wanted.find(e.channel);
    if (found == wanted.end()) continue;
    const auto& requests = found->second;
    std::size_t& next = settled[e.channel];
    for (std::size_t k = next; k < requests.size() && requests[k].first <= e.t; ++k) {
      if (requests[k].second != e.value) continue;
      for (std::size_t i = next; i <= k; ++i) ages.push_back(e.t - requests[i].first);
      next = k + 1;
      break;
    }
  }
  figures.staleness = percentiles(std::move(ages));
  for (const auto& [channel, requests] : wanted) {
    const std::size_t next = settled[channel];
    figures.undelivered += requests.size() - next;
    if (next < requests.size()) figures.oldestUndeliveredMs = std::max(figures.oldestUndeliveredMs, endMs - requests[next].first);
  }
}

// --- One road, end to end -----------------------------------------------------

RoadFigures runRoad(const std::string& simBinary, bool paced, double seconds, int singles) {
  std::string error;
  auto sim = rv::testing::BridgeSim::start(simBinary, {"--boot-ms", "50"}, error);
  if (!sim) {
    std::fprintf(stderr, "bridge sim: %s\n", error.c_str());
    std::exit(1);
  }
  auto opened = rv::platform::SerialHandle::open(sim->path(), 115200);
  if (!opened.ok()) {
    std::fprintf(stderr, "could not open %s: %s\n", sim->path().c_str(), opened.error.c_str());
    std::exit(1);
  }
  // The bridge's replies are read and dropped, as the port's reader does.
  auto reader = opened.handle.openReader();
  std::atomic<bool> stopReading{false};
  std::thread readerThread([&, handle = std::move(reader.handle)]() mutable {
    char buffer[1024];
    while (!stopReading && !handle.read(buffer, sizeof buffer).failed()) {
    }
  });
  sim->waitFor([](const QJsonObject& s) { return s.value("booted").toBool(); }, 5s);

  Applied applied;
  sim->watch([&](const rv::testing::AppliedCommand& c) { applied.add(c); });

  std::unique_ptr<Road> road;
  if (paced) {
    road = std::make_unique<PacedRoad>(std::move(opened.handle));
  } else {
    road = std::make_unique<NaiveRoad>(std::move(opened.handle));
  }

  const auto rig = arenaRig();
  const int frame = frameEnd(rig);
  RoadFigures figures;

  // The rig at rest, then single changes on the idle link.
  {
    std::string body = "Z" + std::to_string(frame) + "\n";
    for (const auto& f : rig) body += fixtureLine(f, 0);
    road->send(body);
    applied.waitFor(frame, valueAt(frame, 0), 0, 3s);
    std::this_thread::sleep_for(300ms);
    std::mt19937 random(7);
    std::vector<double> latencies;
    for (int i = 0; i < singles; ++i) {
      const int channel = std::uniform_int_distribution<int>(1, frame)(random);
      const int value = (valueAt(channel, 0) + 1 + i % 200) % 256;
      const double sentAt = nowMs();
      road->send("B" + std::to_string(channel) + ":" + std::to_string(value) + "\n");
      if (const auto at = applied.waitFor(channel, value, sentAt, 2s)) latencies.push_back(*at - sentAt);
      // Put it back, out of the measurement, and let the link go idle again.
      road->send("B" + std::to_string(channel) + ":" + std::to_string(valueAt(channel, 0)) + "\n");
      std::this_thread::sleep_for(std::chrono::milliseconds(60 + random() % 80));
    }
    figures.single = percentiles(std::move(latencies));
  }

  // Saturation: every value moves on every beat.
  std::this_thread::sleep_for(300ms);
  applied.take();
  std::map<int, std::vector<std::pair<double, int>>> wanted;
  const double bytesBefore = sim->state().value("counts").toObject().value("bytes").toDouble();
  const auto start = Clock::now();
  const double startMs = nowMs();
  const long beats = std::lround(seconds * 1000.0 / static_cast<double>(kBeat.count()));
  for (long beat = 1; beat <= beats; ++beat) {
    rv::platform::sleepUntil(start + kBeat * (beat - 1));
    std::string body;
    for (const auto& f : rig) body += fixtureLine(f, beat);
    const double t = nowMs();
    road->send(body);
    for (int ch = 1; ch <= frame; ++ch) wanted[ch].push_back({t, valueAt(ch, beat)});
  }
  rv::platform::sleepUntil(start + kBeat * beats);
  const double endMs = nowMs();
  const double bytesAfter = sim->state().value("counts").toObject().value("bytes").toDouble();
  const double windowSeconds = (endMs - startMs) / 1000.0;
  // Half a second for what is on its way; the naive road's queue is dropped
  // there, as it never reached the wire in time.
  std::this_thread::sleep_for(500ms);
  road.reset();
  sim->stopWatching();

  auto events = applied.take();
  std::size_t inWindow = 0;
  for (const auto& e : events) inWindow += e.t >= startMs && e.t <= endMs;
  figures.wireShare = (bytesAfter - bytesBefore) / windowSeconds / kWireBytesPerSecond;
  figures.updatesPerSecond = static_cast<double>(inWindow) / windowSeconds;
  measureStaleness(wanted, std::move(events), endMs, figures);

  stopReading = true;
  readerThread.join();
  return figures;
}

// How long one sweep of every channel of the rig takes as the link's own
// bulk lines: on the wire, and at the link's 95% pace.
std::pair<std::size_t, double> fullSweep() {
  rv::LinkModel model;
  const auto rig = arenaRig();
  std::string body = "Z" + std::to_string(frameEnd(rig)) + "\n";
  for (const auto& f : rig) body += fixtureLine(f, 0);
  model.takeLines(body);
  model.buildBatch();  // the frame-length line and the first runs
  model.forgetSent();
  std::size_t bytes = 0;
  while (model.hasWork()) bytes += model.buildBatch().size();
  return {bytes, static_cast<double>(bytes) / kWireBytesPerSecond * 1000.0};
}

std::string ms(double v) {
  char text[32];
  std::snprintf(text, sizeof text, std::isnan(v) ? "-" : v < 10 ? "%.2f" : "%.1f", v);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 30;
  int singles = 100;
  std::string sim = BRIDGE_SIM_PATH;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--seconds" && hasValue) {
      seconds = std::atof(argv[++i]);
    } else if (arg == "--single" && hasValue) {
      singles = std::atoi(argv[++i]);
    } else if (arg == "--sim" && hasValue) {
      sim = argv[++i];
    } else {
      std::fprintf(stderr, "usage: bench_link [--seconds N] [--single N] [--sim PATH]\n");
      return 2;
    }
  }
  if (seconds <= 0 || singles < 0) {
    std::fprintf(stderr, "bench_link: --seconds must be above 0 and --single at least 0\n");
    return 2;
  }

  const auto rig = arenaRig();
  const auto [sweepBytes, sweepMs] = fullSweep();
  std::printf("Link: %zu fixtures, %d channels, every value moving every %lld ms for %.0f s; bridge at 115200 baud (11 520 B/s)\n",
              rig.size(), frameEnd(rig), static_cast<long long>(kBeat.count()), seconds);
  std::printf("A full sweep of the rig's dirty channels: %zu bytes, %s ms on the wire (%s ms at the link's 95%% pace)\n\n",
              sweepBytes, ms(sweepMs).c_str(), ms(sweepMs / 0.95).c_str());
  std::fflush(stdout);

  const RoadFigures paced = runRoad(sim, true, seconds, singles);
  const RoadFigures naive = runRoad(sim, false, seconds, singles);

  const auto row = [](const char* name, const std::string& a, const std::string& b, const std::string& ratio) {
    std::printf("%-40s %16s %16s %10s\n", name, a.c_str(), b.c_str(), ratio.c_str());
  };
  const auto num = [](double v, const char* format) {
    char text[32];
    std::snprintf(text, sizeof text, format, v);
    return std::string(text);
  };
  const auto trio = [](const Percentiles& p) { return ms(p.p50) + " / " + ms(p.p99) + " / " + ms(p.max); };
  const auto ratio = [&](double a, double b) { return std::isnan(a) || std::isnan(b) || a == 0 ? std::string("-") : num(b / a, "%.1fx"); };

  row("", "link thread", "naive", "naive/link");
  row("wire use (share of 11 520 B/s)", num(paced.wireShare, "%.3f"), num(naive.wireShare, "%.3f"),
      ratio(paced.wireShare, naive.wireShare));
  row("channel updates per second", num(paced.updatesPerSecond, "%.0f"), num(naive.updatesPerSecond, "%.0f"),
      ratio(paced.updatesPerSecond, naive.updatesPerSecond));
  row("staleness p50 / p99 / max (ms)", trio(paced.staleness), trio(naive.staleness),
      ratio(paced.staleness.p99, naive.staleness.p99));
  row("  p99 as a share of the sweep", num(paced.staleness.p99 / sweepMs, "%.2f"),
      num(naive.staleness.p99 / sweepMs, "%.1f"), "");
  row("  values never delivered in the run", num(static_cast<double>(paced.undelivered), "%.0f"),
      num(static_cast<double>(naive.undelivered), "%.0f"), "");
  row("  oldest of them (ms)", ms(paced.oldestUndeliveredMs), ms(naive.oldestUndeliveredMs), "");
  row("single change p50 / p99 (ms)", ms(paced.single.p50) + " / " + ms(paced.single.p99),
      ms(naive.single.p50) + " / " + ms(naive.single.p99), ratio(paced.single.p99, naive.single.p99));
  std::printf("  (a single change's own line takes about %s ms on the wire; %zu and %zu samples)\n",
              ms(9.0 / kWireBytesPerSecond * 1000.0).c_str(), paced.single.count, naive.single.count);
  return 0;
}
