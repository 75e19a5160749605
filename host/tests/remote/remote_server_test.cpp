// The remote server with real WebSocket clients on loopback: signing in,
// the lock-out on the wire, the published state, commands reaching the page,
// and every limit that ends or quietens a connection.

#include "remote/remote_server.h"

#include "app/events.h"
#include "remote/remote_test_client.h"
#include "serial/serial_test_events.h"

#include <QJsonArray>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace rv {
namespace {

using namespace std::chrono_literals;
using testing::Phone;

// Every server here is started with this PIN. The wrong-PIN cases use other four-digit values.
const QString kPin = QStringLiteral("4826");

// Time for the server as the test moves it.
class ManualClock {
 public:
  // The lambda captures a copy of the shared_ptr, not `this`. The server's clock therefore keeps
  // reading the same atomic that advance() changes, from the server's own thread, and stays valid
  // after the ManualClock is gone.
  RemoteClock clock() const {
    return [ms = ms_] { return RemoteTime(ms->load()); };
  }
  void advance(std::chrono::milliseconds by) { *ms_ += by.count(); }

 private:
  // The count is in milliseconds, since advance() adds by.count(). It is atomic because the test
  // thread writes it while the server thread reads it.
  std::shared_ptr<std::atomic<long long>> ms_ = std::make_shared<std::atomic<long long>>(5'000'000);
};

class RemoteServerTest : public ::testing::Test {
 protected:
  // With no clock passed, the server runs on the manual clock, so time moves only when a test
  // calls clock_.advance. The ping test passes a real clock instead. Events the server sends go
  // into bus_, where events_ records them for commands() and counts().
  void start(RemoteTiming timing = {}, RemoteClock now = {}) {
    RemoteServerConfig config;
    config.pin = kPin;
    config.address = QHostAddress::LocalHost;
    config.sendEvent = [this](const QString& name, const QJsonValue& payload) { bus_.send(name, payload); };
    config.page = "<!doctype html><title>phone</title>";
    config.now = now ? now : clock_.clock();
    config.timing = timing;
    auto started = RemoteServer::start(std::move(config));
    ASSERT_TRUE(started.isOk()) << started.error().toStdString();
    server_ = std::move(started.value());
  }

  quint16 port() const { return server_->port(); }

  // Expectations rather than assertions: a phone that fails to open or sign in is still returned,
  // and the test goes on with it.
  std::unique_ptr<Phone> signedInPhone() {
    auto phone = std::make_unique<Phone>(port());
    EXPECT_TRUE(phone->opened());
    EXPECT_FALSE(phone->signIn(kPin).isEmpty());
    return phone;
  }

  // The payloads of every "remote-cmd" event seen so far, in the order they arrived.
  std::vector<QJsonObject> commands() const {
    std::vector<QJsonObject> out;
    for (const auto& e : events_.named(QStringLiteral("remote-cmd"))) out.push_back(e.payload.toObject());
    return out;
  }

  // The full history of "remote-clients" counts. Because of this, tests compare sequences such as
  // {1, 2, 1}, not just the current count. A connection that never signs in adds no step.
  std::vector<int> counts() const {
    std::vector<int> out;
    for (const auto& e : events_.named(QStringLiteral("remote-clients"))) {
      out.push_back(e.payload.toObject().value("count").toInt());
    }
    return out;
  }

  // Waits until at least n commands have arrived. Tests then pump a little longer to show that no
  // more follow.
  bool waitForCommands(std::size_t n, std::chrono::milliseconds timeout = 5s) {
    return events_.pumpUntil([&] { return commands().size() >= n; }, timeout);
  }

  // Compares the whole history, so a missing or extra step keeps this waiting until the
  // five-second timeout and then fails.
  bool waitForCounts(std::vector<int> expected) {
    return events_.pumpUntil([&] { return counts() == expected; }, 5s);
  }

  EventBus bus_;
  // This must come after bus_, since it is constructed from it.
  testing::EventCapture events_{bus_};
  ManualClock clock_;
  std::unique_ptr<RemoteServer> server_;
};

// Non-object text gives an empty object. Comparing a reply from next() with this also fails when
// no reply came at all.
QJsonObject parse(const QString& text) { return QJsonDocument::fromJson(text.toUtf8()).object(); }

TEST_F(RemoteServerTest, SignInByPinAndByTokenThenTheLatestStateFollows) {
  start();
  // This state is published before anyone connects and must still reach each phone on sign-in.
  server_->publish(R"({"master":200,"scenes":[]})");

  Phone first(port());
  ASSERT_TRUE(first.opened());
  first.send({{"type", "auth"}, {"pin", "1111"}});
  EXPECT_EQ(first.next(), parse(R"({"type":"denied","message":"That PIN is not right."})"));
  // Neither a PIN nor a token, and a token nobody was given: the same answer.
  first.send({{"type", "auth"}});
  EXPECT_EQ(first.next(), parse(R"({"type":"denied","message":"That PIN is not right."})"));
  first.send({{"type", "auth"}, {"token", "00000000000000000000000000000000"}});
  EXPECT_EQ(first.next(), parse(R"({"type":"denied","message":"That PIN is not right."})"));
  // Anything that is not a sign-in gets no answer before signing in.
  first.send({{"cmd", "go"}});
  // These two get no reply, which the next read proves: it is the authed answer, not something
  // sent in reply to these.
  first.socket().sendTextMessage(QStringLiteral("not json"));

  first.send({{"type", "auth"}, {"pin", kPin}});
  const auto authed = first.next();
  ASSERT_TRUE(authed);
  EXPECT_EQ(authed->value("type"), "authed");
  const QString token = authed->value("token").toString();
  EXPECT_EQ(token.size(), 32);
  // The current state follows right after "authed", without being asked for.
  EXPECT_EQ(first.next(), parse(R"({"type":"state","state":{"master":200,"scenes":[]}})"));
  EXPECT_TRUE(waitForCounts({1}));

  Phone second(port());
  ASSERT_TRUE(second.opened());
  second.send({{"type", "auth"}, {"token", token}});
  // Signing in with a token answers with that same token, not a new one.
  EXPECT_EQ(second.next(), (QJsonObject{{"type", "authed"}, {"token", token}}));
  EXPECT_EQ(second.next(), parse(R"({"type":"state","state":{"master":200,"scenes":[]}})"));
  EXPECT_TRUE(waitForCounts({1, 2}));

  // Only the latest of states published in a row has to arrive; each phone
  // ends on it.
  server_->publish(R"({"master":10})");
  server_->publish(R"({"master":20})");
  // The loop reads until master is 20, so a phone may see master 10 first or skip it.
  for (Phone* phone : {&first, &second}) {
    QJsonObject last;
    while (last.value("state").toObject().value("master") != 20) {
      const auto next = phone->next();
      ASSERT_TRUE(next) << "the latest state never came";
      last = *next;
    }
  }
  // A state that is not JSON reaches the phones as null.
  server_->publish(QStringLiteral("{broken"));
  EXPECT_EQ(first.next(), parse(R"({"type":"state","state":null})"));
  EXPECT_TRUE(commands().empty()) << "nothing sent before signing in is a command";
}

TEST_F(RemoteServerTest, FiveWrongPinsAreRefusedOnOneConnectionAndTheSixthAttemptIsLockedAndClosed) {
  start();
  Phone phone(port());
  ASSERT_TRUE(phone.opened());
  for (int i = 0; i < 5; ++i) {
    phone.send({{"type", "auth"}, {"pin", "0000"}});
    EXPECT_EQ(phone.next(), parse(R"({"type":"denied","message":"That PIN is not right."})")) << i;
    // The five failures land at 0, 2, 4, 6 and 8 s. After the last one the clock stands 10 s past
    // the first.
    clock_.advance(2s);
  }
  EXPECT_FALSE(phone.closed()) << "a wrong PIN leaves the connection open";

  // The right PIN now: locked, with the oldest wrong PIN 10 s old.
  phone.send({{"type", "auth"}, {"pin", kPin}});
  // At 10 s the wait given is 51. At 30 s it is 31, and at 60 s the PIN is let through. So
  // retryAfter here comes out one more than 60 s minus the oldest failure's age, and a locked
  // attempt closes the connection even with the right PIN.
  EXPECT_EQ(phone.next(), parse(R"({"type":"denied","message":"Too many wrong PINs. Try again in 51 seconds.",)"
                                R"("retryAfter":51})"));
  EXPECT_TRUE(phone.waitClosed());

  // A new connection from the same address is locked too, with n falling.
  clock_.advance(20s);
  Phone again(port());
  ASSERT_TRUE(again.opened());
  again.send({{"type", "auth"}, {"pin", kPin}});
  // Read through the optional without a check: a missing reply fails by crashing the test rather
  // than by a clean expectation.
  EXPECT_EQ(again.next()->value("retryAfter"), 31);
  EXPECT_TRUE(again.waitClosed());

  // Once the oldest is a minute old, the address may sign in.
  clock_.advance(30s);
  Phone later(port());
  ASSERT_TRUE(later.opened());
  EXPECT_FALSE(later.signIn(kPin).isEmpty());
}

TEST_F(RemoteServerTest, The33rdSignInByPinRetiresTheFirstToken) {
  start();
  std::vector<QString> tokens;
  // Each Phone is destroyed at the end of its iteration, so the 33 sign-ins come from 33 separate
  // connections.
  for (int i = 0; i < 33; ++i) {
    Phone phone(port());
    ASSERT_TRUE(phone.opened());
    tokens.push_back(phone.signIn(kPin));
    ASSERT_FALSE(tokens.back().isEmpty());
  }
  auto tokenWorks = [&](const QString& token) {
    Phone phone(port());
    EXPECT_TRUE(phone.opened());
    phone.send({{"type", "auth"}, {"token", token}});
    const auto reply = phone.next();
    return reply && reply->value("type") == "authed" && reply->value("token") == token;
  };
  // Only the oldest token is retired. The second and the 33rd still sign in, which shows a limit
  // of 32 kept tokens.
  EXPECT_FALSE(tokenWorks(tokens[0]));
  EXPECT_TRUE(tokenWorks(tokens[1]));
  EXPECT_TRUE(tokenWorks(tokens[32]));
}

TEST_F(RemoteServerTest, CommandsReachThePageCheckedWithOnlyTheirMembersInTheOrderSent) {
  start();
  auto phone = signedInPhone();
  const char* sent[] = {
      R"({"cmd":"scene","id":"walk-in","name":"Walk in","pin":"4826"})",
      R"({"cmd":"master","value":300.4})",
      R"({"cmd":"master","value":"128"})",
      R"({"cmd":"scene","id":"walk in"})",
      R"({"cmd":"haze"})",
      R"({"cmd":"haze","on":"yes"})",
      R"({"cmd":"self-destruct"})",
      R"({"type":"auth","pin":"4826"})",
      R"(not json)",
      R"({"cmd":"go"})",
  };
  for (const char* text : sent) phone->socket().sendTextMessage(QString::fromUtf8(text));
  // Four commands get through. The extra 200 ms pump shows that none of the six rejected ones
  // turns up late.
  ASSERT_TRUE(waitForCommands(4));
  events_.pump(200ms);
  // Forwarded commands keep only their own members, so "name" and "pin" are stripped from the
  // scene. A numeric master of 300.4 arrives as 255, while a master sent as a string is dropped.
  // An id with a space, a haze whose "on" is not a boolean, an unknown cmd, a second auth, and
  // text that is not JSON are all dropped.
  const std::vector<QJsonObject> expected = {
      parse(R"({"cmd":"scene","id":"walk-in"})"),
      parse(R"({"cmd":"master","value":255})"),
      parse(R"({"cmd":"haze"})"),
      parse(R"({"cmd":"go"})"),
  };
  EXPECT_EQ(commands(), expected);
  // Nothing comes back for forwarded or dropped messages, including the repeated auth.
  EXPECT_EQ(phone->pending(), 0u) << "commands get no reply";
}

TEST_F(RemoteServerTest, MoreThanTwentyMessagesInOneSecondAreIgnored) {
  start();
  auto phone = signedInPhone();
  // Malformed messages count towards the window too.
  phone->socket().sendTextMessage(QStringLiteral("{"));
  // 25 messages in all: the malformed one takes a slot in the window, so only 19 of the 24
  // commands pass, carrying values 0 to 18. The manual clock stands still, so all of them fall in
  // one window.
  for (int i = 0; i < 24; ++i) phone->send({{"cmd", "master"}, {"value", i}});
  ASSERT_TRUE(waitForCommands(19));
  events_.pump(300ms);
  ASSERT_EQ(commands().size(), 19u);
  EXPECT_EQ(commands().back().value("value"), 18);

  // A second later the window starts again.
  clock_.advance(1s);
  phone->send({{"cmd", "master"}, {"value", 99}});
  ASSERT_TRUE(waitForCommands(20));
  EXPECT_EQ(commands().back().value("value"), 99);
}

TEST_F(RemoteServerTest, AMessageOf4096BytesPassesAndOneByteMoreEndsTheConnection) {
  start();
  auto phone = signedInPhone();
  auto padded = [](int size) {
    const QString head = QStringLiteral(R"({"cmd":"go","pad":")");
    const QString tail = QStringLiteral(R"("})");
    // All the text is ASCII, so its QString length equals its UTF-8 byte count, and the result is
    // exactly `size` bytes.
    return head + QString(size - head.size() - tail.size(), 'x') + tail;
  };
  ASSERT_EQ(padded(4096).toUtf8().size(), 4096);
  phone->socket().sendTextMessage(padded(4096));
  ASSERT_TRUE(waitForCommands(1));
  // The 4096-byte message is forwarded without its "pad" member.
  EXPECT_EQ(commands()[0], parse(R"({"cmd":"go"})"));

  phone->socket().sendTextMessage(padded(4097));
  EXPECT_TRUE(phone->waitClosed());
  // The oversized message is not forwarded. The connection closes with the too-much-data code, and
  // the client count drops from 1 to 0.
  EXPECT_EQ(phone->socket().closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);
  EXPECT_TRUE(waitForCounts({1, 0}));
  EXPECT_EQ(commands().size(), 1u);
}

TEST_F(RemoteServerTest, AnOriginOtherThanTheServersOwnPageIsRefused) {
  start();
  const QByteArray own = "http://127.0.0.1:" + QByteArray::number(port());
  struct Row {
    std::optional<QByteArray> origin;
    bool accepted;
  };
  const Row rows[] = {
      {std::nullopt, true},
      {own, true},
      {"http://localhost:" + QByteArray::number(port()), false},
      {"https://127.0.0.1:" + QByteArray::number(port()), false},
      {"http://evil.example", false},
  };
  for (const Row& row : rows) {
    Phone phone(port(), row.origin);
    EXPECT_EQ(phone.opened(), row.accepted) << row.origin.value_or("(none)").toStdString();
    if (!row.accepted) {
      // A refused upgrade shows up on the client only through its error string, which names the
      // 403.
      EXPECT_NE(phone.socket().errorString().indexOf("403"), -1) << phone.socket().errorString().toStdString();
    }
  }
}

TEST_F(RemoteServerTest, AClientWhoseConnectionDiesLetsGoOfTheFlashItHeld) {
  start();
  auto holding = signedInPhone();
  auto watching = signedInPhone();
  ASSERT_TRUE(waitForCounts({1, 2}));
  holding->send({{"cmd", "flash"}, {"on", true}});
  // The fog is switched on and then off, so only the flash is still held when the connection dies.
  watching->send({{"cmd", "fog"}, {"on", true}});
  watching->send({{"cmd", "fog"}, {"on", false}});
  ASSERT_TRUE(waitForCommands(3));

  // abort() drops the connection without a close handshake. The server must still notice it and
  // send a "flash off" for the phone.
  holding->socket().abort();
  ASSERT_TRUE(waitForCounts({1, 2, 1}));
  // The extra pump shows that no release is sent for the fog after the flash's release.
  events_.pump(100ms);
  EXPECT_EQ(commands().back(), parse(R"({"cmd":"flash","on":false})"));
  EXPECT_EQ(commands().size(), 4u) << "the fog was let go already: no release for it";
}

TEST_F(RemoteServerTest, StoppingEndsEveryConnectionAndLetsGoOfWhatEachHeld) {
  start();
  auto flash = signedInPhone();
  auto fog = signedInPhone();
  Phone unsigned_(port());
  ASSERT_TRUE(unsigned_.opened());
  flash->send({{"cmd", "flash"}, {"on", true}});
  fog->send({{"cmd", "fog"}, {"on", true}});
  ASSERT_TRUE(waitForCommands(2));

  EXPECT_TRUE(server_->stop());
  EXPECT_TRUE(flash->waitClosed());
  EXPECT_TRUE(fog->waitClosed());
  EXPECT_TRUE(unsigned_.waitClosed());
  // Two signed-in phones go in turn, and the unsigned one adds no step, giving 2, then 1, then 0.
  ASSERT_TRUE(waitForCounts({1, 2, 1, 0}));
  auto released = commands();
  // The two commands sent before the stop are removed. The releases are sorted because the test
  // does not fix the order in which the clients are let go.
  released.erase(released.begin(), released.begin() + 2);
  std::sort(released.begin(), released.end(),
            [](const QJsonObject& a, const QJsonObject& b) { return a.value("cmd").toString() < b.value("cmd").toString(); });
  EXPECT_EQ(released, (std::vector<QJsonObject>{parse(R"({"cmd":"flash","on":false})"),
                                                 parse(R"({"cmd":"fog","on":false})")}));
  Phone late(port());
  // After stop() no connection is accepted, so the same port refuses a new phone.
  EXPECT_FALSE(late.opened()) << "nothing listens after a stop";
}

TEST_F(RemoteServerTest, AClientThatNeverSignsInIsDroppedWithoutAWord) {
  RemoteTiming timing;
  timing.signInLimit = 1s;
  start(timing);
  Phone silent(port());
  Phone prompt(port());
  ASSERT_TRUE(silent.opened());
  ASSERT_TRUE(prompt.opened());
  EXPECT_FALSE(prompt.signIn(kPin).isEmpty());
  EXPECT_TRUE(silent.waitClosed(5s));
  // The silent phone is closed without being sent a single message.
  EXPECT_EQ(silent.pending(), 0u);
  // Waits past the one-second limit to show that a signed-in phone is no longer held to it.
  testing::pumpFor(1200ms);
  EXPECT_FALSE(prompt.closed()) << "the limit ends at sign-in";
}

TEST_F(RemoteServerTest, AClientThatAnswersPingsStaysAndOneThatFallsSilentIsDropped) {
  RemoteTiming timing;
  timing.pingInterval = 100ms;
  timing.idleLimit = 800ms;
  // A real clock is used here, because pings and the idle limit have to run in real time while the
  // test thread sleeps.
  start(timing, steadyRemoteClock());
  auto phone = signedInPhone();
  phone->send({{"cmd", "flash"}, {"on", true}});
  ASSERT_TRUE(waitForCommands(1));

  // Qt's client answers each ping while its thread runs the event loop.
  testing::pumpFor(1600ms);
  ASSERT_FALSE(phone->closed());

  // With this thread asleep the pings go unanswered.
  std::this_thread::sleep_for(1600ms);
  EXPECT_TRUE(phone->waitClosed());
  ASSERT_TRUE(waitForCounts({1, 0}));
  EXPECT_EQ(commands().back(), parse(R"({"cmd":"flash","on":false})"));
}

}  // namespace
}  // namespace rv
