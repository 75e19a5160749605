// The OLA output thread against a scripted client: olad missing, found,
// lost mid-show and back, with the look sent whole each time it comes back.

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include "output/ola_thread.h"

namespace rv {
namespace {

using namespace std::chrono_literals;

// What the fake olad does, shared with the clients the output makes.
struct FakeOlad {
  // Guards every field below. The test thread, the output's thread and the status callback all
  // reach them.
  std::mutex mutex;
  // Notified on each connect, send and status report, so waitFor checks its predicate again.
  std::condition_variable changed;
  // Whether connect and send succeed.
  bool up = false;
  // Fails the next send and takes olad down, as a crash in the middle of a show would.
  bool dropNextSend = false;
  // Counts every attempt, including the failed ones.
  int connects = 0;
  std::vector<std::pair<unsigned, DmxFrame::Values>> frames;
  std::vector<OlaStatus> reports;

  template <typename Pred>
  bool waitFor(Pred pred) {
    std::unique_lock lock(mutex);
    // The predicate runs with the mutex held, so it can read the fields directly. After 10 s
    // without a match the result is false.
    return changed.wait_for(lock, 10s, [&] { return pred(); });
  }
};

class FakeClient final : public OlaClient {
 public:
  explicit FakeClient(FakeOlad& olad) : olad_(olad) {}
  std::string connect(std::uint16_t) override {
    std::lock_guard lock(olad_.mutex);
    ++olad_.connects;
    olad_.changed.notify_all();
    // An empty string means success, and anything else is the reason it failed.
    return olad_.up ? "" : "olad is not running";
  }
  std::string send(unsigned universe, const DmxFrame::Values& values) override {
    std::lock_guard lock(olad_.mutex);
    olad_.changed.notify_all();
    // A failed send also sets up to false. The output then has to reconnect, and the test has to
    // bring olad up again.
    if (!olad_.up || olad_.dropNextSend) {
      olad_.dropNextSend = false;
      olad_.up = false;
      return "the connection to olad was lost";
    }
    olad_.frames.emplace_back(universe, values);
    return {};
  }

 private:
  FakeOlad& olad_;
};

// olad is declared before output, so it exists before the output's callbacks can run and outlives
// the output when the Rig goes.
struct Rig {
  FakeOlad olad;
  // Every status report is kept in order, and each client the output makes shares the same
  // FakeOlad.
  OlaOutput output{[this](const OlaStatus& s) {
                     std::lock_guard lock(olad.mutex);
                     olad.reports.push_back(s);
                     olad.changed.notify_all();
                   },
                   [this] { return std::make_unique<FakeClient>(olad); }};

  // Looks only at the last frame sent, with channels numbered from 1. Callers inside waitFor
  // already hold the mutex.
  bool lastFrameHas(int channel, int value) {
    return !olad.frames.empty() && olad.frames.back().second[static_cast<std::size_t>(channel - 1)] == value;
  }
  bool reported(const std::string& state) {
    return !olad.reports.empty() && olad.reports.back().state == state;
  }
};

TEST(OlaOutput, RefusesWhatItCannotSend) {
  Rig rig;
  // Universe 0 and any address that is not local are refused, and the output stays off.
  EXPECT_NE(rig.output.start(0, "localhost:9010"), "");
  EXPECT_NE(rig.output.start(1, "192.168.1.4:9010"), "");
  EXPECT_EQ(rig.output.status().state, "off");
  EXPECT_EQ(rig.output.takeLines(1, "B1:5\n"), "the OLA output is not running");
}

TEST(OlaOutput, SendsTheLookOnceOladIsThereAndKeepsItThroughARestart) {
  Rig rig;
  ASSERT_EQ(rig.output.start(3, "localhost:19010"), "");
  ASSERT_EQ(rig.output.takeLines(3, "B1:11,12\n"), "");
  EXPECT_NE(rig.output.takeLines(4, "B1:1\n"), "") << "lines for another universe are refused";

  // No olad: lost, and tried again.
  ASSERT_TRUE(rig.olad.waitFor([&] { return rig.reported("lost") && rig.olad.connects >= 2; }));
  // The client's connect error is passed through as the reason in the status.
  EXPECT_EQ(rig.olad.reports.back().reason, "olad is not running");
  EXPECT_TRUE(rig.olad.frames.empty());

  // olad starts: the whole look arrives without any new line.
  { std::lock_guard lock(rig.olad.mutex); rig.olad.up = true; }
  // The frame kept from the earlier lines is sent whole on connecting, without any new line from
  // the page.
  ASSERT_TRUE(rig.olad.waitFor([&] { return rig.reported("connected") && rig.lastFrameHas(2, 12); }));
  EXPECT_EQ(rig.olad.frames.back().first, 3u);
  EXPECT_TRUE(rig.lastFrameHas(1, 11));

  // A change reaches it.
  ASSERT_EQ(rig.output.takeLines(3, "C2:99\n"), "");
  ASSERT_TRUE(rig.olad.waitFor([&] { return rig.lastFrameHas(2, 99); }));

  // olad dies mid-show; the page goes on changing the look meanwhile.
  { std::lock_guard lock(rig.olad.mutex); rig.olad.dropNextSend = true; }
  ASSERT_EQ(rig.output.takeLines(3, "C3:7\n"), "");
  ASSERT_TRUE(rig.olad.waitFor([&] { return rig.reported("lost"); }));
  const auto framesWhenLost = rig.olad.frames.size();

  { std::lock_guard lock(rig.olad.mutex); rig.olad.up = true; }
  // Channel 3 was set while olad was down. It arrives in the first frames after reconnecting,
  // along with the older values.
  ASSERT_TRUE(rig.olad.waitFor([&] { return rig.reported("connected") && rig.olad.frames.size() > framesWhenLost; }));
  EXPECT_TRUE(rig.lastFrameHas(1, 11));
  EXPECT_TRUE(rig.lastFrameHas(2, 99));
  EXPECT_TRUE(rig.lastFrameHas(3, 7));

  rig.output.stop();
  EXPECT_EQ(rig.output.status().state, "off");
  EXPECT_TRUE(rig.reported("off"));
}

TEST(OlaOutput, RepeatsTheUnchangedFrame) {
  Rig rig;
  { std::lock_guard lock(rig.olad.mutex); rig.olad.up = true; }
  ASSERT_EQ(rig.output.start(1, "localhost"), "");
  ASSERT_EQ(rig.output.takeLines(1, "B5:50\n"), "");
  ASSERT_TRUE(rig.olad.waitFor([&] { return rig.lastFrameHas(5, 50); }));
  const auto seen = rig.olad.frames.size();
  // With no new line, another frame still comes: the unchanged frame is repeated.
  ASSERT_TRUE(rig.olad.waitFor([&] { return rig.olad.frames.size() > seen; }));
  EXPECT_TRUE(rig.lastFrameHas(5, 50));
}

TEST(OlaOutput, ANewUniverseGetsTheWholeFrameOnTheSameConnection) {
  Rig rig;
  { std::lock_guard lock(rig.olad.mutex); rig.olad.up = true; }
  ASSERT_EQ(rig.output.start(1, "localhost:9010"), "");
  ASSERT_EQ(rig.output.takeLines(1, "B1:8\n"), "");
  ASSERT_TRUE(rig.olad.waitFor([&] { return rig.lastFrameHas(1, 8); }));
  ASSERT_EQ(rig.output.start(2, "localhost:9010"), "");
  // Switching universe sends the current frame to the new one. A connect count of 1 shows the
  // connection was kept.
  ASSERT_TRUE(rig.olad.waitFor([&] { return rig.olad.frames.back().first == 2; }));
  EXPECT_TRUE(rig.lastFrameHas(1, 8));
  EXPECT_EQ(rig.olad.connects, 1);
}

}  // namespace
}  // namespace rv
