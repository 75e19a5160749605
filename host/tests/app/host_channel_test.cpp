// The host side of the page interface: calls as they come from a page (JSON
// text or a Latin-1 raw body, headers), answers by request id on the window
// thread, and events from any thread to every page.

#include "app/commands.h"
#include "app/events.h"
#include "app/host_channel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace rv {
namespace {

// One answer taken from the channel's reply signal, in arrival order; id is the request id that
// was given to invoke, and text is either the result's JSON text or the error message.
struct Reply {
  QString id;
  bool ok;
  QString text;
};

// Runs the event loop until done() holds or two seconds pass.
template <typename Pred>
bool processUntil(Pred done) {
  QElapsedTimer timer;
  timer.start();
  // The loop checks done() before each batch of up to 10 ms of events. It returns done() once more
  // afterwards, so a condition that came true during the last batch still counts as success.
  while (!done() && timer.elapsed() < 2000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return done();
}

class HostChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // clock_run runs at once, takes one boolean "on" and echoes it back under "was", so the reply
    // text shows exactly how the arguments were parsed.
    table_.add("clock_run", RunOn::AtOnce, {{"on", ArgType::Boolean}},
               [](const QJsonObject& args) { return CommandOutcome::ok(QJsonObject{{"was", args.value("on")}}); });
    // serial_lines is a raw command run on the pool and needs an x-port header. It copies the body
    // and port into fixture fields, which the tests read once the reply has come in.
    table_.addRaw("serial_lines", RunOn::Worker, {"x-port", "missing x-port header"},
                  [this](const QByteArray& body, const QString& port) {
                    rawBody_ = body;
                    rawPort_ = port;
                    return CommandOutcome::ok();
                  });
    channel_ = std::make_unique<HostChannel>(table_, events_);
    // Each reply is appended to replies_, which invokeAndWait searches by id.
    QObject::connect(channel_.get(), &HostChannel::reply,
                     [this](const QString& id, bool ok, const QString& text) { replies_.push_back({id, ok, text}); });
  }

  // Calls the channel, then pumps events until a reply with this id shows up, since worker
  // commands answer later. It returns the first match. On timeout it records a failure and returns
  // a value-initialised Reply: ok false and empty strings.
  Reply invokeAndWait(const QString& id, const QString& name, bool raw, const QString& body,
                      const QJsonObject& headers = {}) {
    channel_->invoke(id, name, raw, body, headers);
    const bool answered = processUntil([&] {
      for (const Reply& r : replies_) {
        if (r.id == id) return true;
      }
      return false;
    });
    EXPECT_TRUE(answered) << "no reply for " << id.toStdString();
    for (const Reply& r : replies_) {
      if (r.id == id) return r;
    }
    return {};
  }

  // Members are built in declaration order, so pool_ must come before table_, which is constructed
  // from it; they are destroyed in reverse, channel_ first.
  QThreadPool pool_;
  CommandTable table_{pool_};
  EventBus events_;
  std::unique_ptr<HostChannel> channel_;
  std::vector<Reply> replies_;
  QByteArray rawBody_;
  QString rawPort_;
};

TEST_F(HostChannelTest, JsonArgumentsAnswerWithTheResultsJsonText) {
  const Reply reply = invokeAndWait("a:1", "clock_run", false, R"({"on":true})");
  EXPECT_TRUE(reply.ok);
  // The result object comes back as compact JSON text: {"on":true} gives {"was":true}.
  EXPECT_EQ(reply.text, R"({"was":true})");
}

TEST_F(HostChannelTest, ErrorsComeBackAsPlainText) {
  struct Row {
    const char* what;
    QString name;
    bool raw;
    QString body;
    QString error;
  };
  const Row rows[] = {
      {"bad arguments", "clock_run", false, R"({"on":"yes"})", R"(clock_run: argument "on" must be a boolean)"},
      {"arguments that are not JSON", "clock_run", false, "{on:", "clock_run: the arguments are not JSON"},
      {"raw bytes to a JSON command", "clock_run", true, "on", "clock_run: expected JSON arguments, not raw bytes"},
      {"JSON to a raw command", "serial_lines", false, "{}", "expected raw bytes"},
      {"a body that is not bytes", "serial_lines", true, QString::fromUtf8("B1:\u20AC"),
       "serial_lines: the raw body is not a byte string"},
  };
  // Each row gets its own id, e:1 to e:5, so invokeAndWait never picks up an earlier row's reply.
  // Error texts are compared whole.
  int n = 0;
  for (const Row& row : rows) {
    const Reply reply = invokeAndWait(QStringLiteral("e:%1").arg(++n), row.name, row.raw, row.body);
    EXPECT_FALSE(reply.ok) << row.what;
    EXPECT_EQ(reply.text, row.error) << row.what;
  }
}

TEST_F(HostChannelTest, ALatin1RawBodyArrivesAsTheSameBytes) {
  QByteArray allBytes;
  // Every byte value from 0 to 255, carried as Latin-1 text with one character per byte.
  for (int b = 0; b < 256; ++b) allBytes.append(static_cast<char>(b));
  const Reply reply = invokeAndWait("r:1", "serial_lines", true, QString::fromLatin1(allBytes),
                                    QJsonObject{{"X-Port", "/dev/pts/4"}});
  EXPECT_TRUE(reply.ok) << reply.text.toStdString();
  // An ok outcome with no value is expected to answer with the text "null".
  EXPECT_EQ(reply.text, "null");
  EXPECT_EQ(rawBody_, allBytes);
  EXPECT_EQ(rawPort_, "/dev/pts/4");
}

TEST_F(HostChannelTest, AnAnswerForAPageThatHasGoneIsDropped) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> finished{false};
  // released is copied into the lambda, while finished is captured by reference. The command
  // blocks on a pool thread until the promise is set.
  table_.add("slow", RunOn::Worker, {}, [&, released](const QJsonObject&) {
    released.wait();
    finished = true;
    return CommandOutcome::ok();
  });
  channel_->invoke("s:1", "slow", false, "{}", {});
  // The channel is destroyed before the command is released, so the command can only finish after
  // its page is gone.
  channel_.reset();
  release.set_value();
  // Waits for the command to return, so finished is set before any queued answer is processed.
  pool_.waitForDone();
  EXPECT_TRUE(finished);
  // The queued answer finds no channel and is dropped without harm.
  QCoreApplication::processEvents();
  EXPECT_TRUE(replies_.empty());
}

// Two channels sharing one bus stand for two pages. Events sent from a plain std::thread must
// reach both, in order, with payloads as compact JSON text: 7 gives "7".
TEST(EventBusTest, EventsFromAnyThreadReachEveryPage) {
  QThreadPool pool;
  CommandTable table(pool);
  EventBus events;
  HostChannel mainPage(table, events);
  HostChannel popout(table, events);
  std::vector<std::pair<QString, QString>> seenByMain, seenByPopout;
  QObject::connect(&mainPage, &HostChannel::event,
                   [&](const QString& name, const QString& payload) { seenByMain.emplace_back(name, payload); });
  QObject::connect(&popout, &HostChannel::event,
                   [&](const QString& name, const QString& payload) { seenByPopout.emplace_back(name, payload); });

  std::thread beat([&] {
    events.send("clock-tick", 7);
    events.send("serial-closed", QJsonObject{{"path", "/dev/pts/5"}, {"reason", "unplugged"}});
  });
  // Both sends are done before pumping, but delivery still needs this thread's event loop.
  beat.join();
  // ASSERT, so the comparisons below never run on half-filled vectors.
  ASSERT_TRUE(processUntil([&] { return seenByMain.size() == 2 && seenByPopout.size() == 2; }));

  const std::vector<std::pair<QString, QString>> expected{
      {"clock-tick", "7"}, {"serial-closed", R"({"path":"/dev/pts/5","reason":"unplugged"})"}};
  EXPECT_EQ(seenByMain, expected);
  EXPECT_EQ(seenByPopout, expected);
}

}  // namespace
}  // namespace rv
