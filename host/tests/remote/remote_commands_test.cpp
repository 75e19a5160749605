// remote_start, remote_stop and remote_state as the page calls them: their
// errors, what a start answers (the address and its QR code), a port that is
// taken, and what a restart does to earlier sign-ins.

#include "remote/remote_commands.h"

#include "app/commands.h"
#include "app/events.h"
#include "remote/remote_slot.h"
#include "remote/remote_test_client.h"
#include "serial/serial_test_events.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QThreadPool>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace rv {
namespace {

using namespace std::chrono_literals;
using testing::Phone;

// The program listens on every interface; the tests only on the loopback.
RemoteOptions loopbackOnly() {
  // Only the listening address is set here; every other option keeps the value a default
  // `RemoteOptions` carries.
  RemoteOptions options;
  options.address = QHostAddress::LocalHost;
  return options;
}

// Members are built in declaration order, so `events_` watches a bus that already exists, `table_`
// gets its pool, and `slot_` can publish its events onto `bus_`; `SetUp` then registers the remote
// commands into `table_` against `slot_`.
class RemoteCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override { registerRemoteCommands(table_, slot_); }

  // The answer comes through the callback, possibly from the pool, so events are pumped until it
  // lands or 10 s pass. On a timeout the test fails and a failed outcome is returned, so callers
  // never read an empty optional. `arrived` rides with the "main" caller tag and orders the calls
  // in the last test.
  CommandOutcome call(const QString& name, const QJsonObject& args, std::uint64_t arrived = 0) {
    std::optional<CommandOutcome> answer;
    table_.call({name, args, {}, {QStringLiteral("main"), arrived}}, [&](const CommandOutcome& o) { answer = o; });
    EXPECT_TRUE(events_.pumpUntil([&] { return answer.has_value(); }, 10s)) << name.toStdString();
    return answer.value_or(CommandOutcome::fail("no answer"));
  }

  CommandOutcome start(int port, const QString& pin) {
    return call(QStringLiteral("remote_start"), {{"port", port}, {"pin", pin}});
  }

  EventBus bus_;
  testing::EventCapture events_{bus_};
  QThreadPool pool_;
  CommandTable table_{pool_};
  RemoteSlot slot_{[this](const QString& name, const QJsonValue& payload) { bus_.send(name, payload); },
                   loopbackOnly()};
};

// The row with port 1023 and PIN "12a4" shows the PIN error winning over the port error. Once all
// rows have failed, `remote_state` answers null and `remote_stop` still succeeds, so no failed
// start left a server behind.
TEST_F(RemoteCommandsTest, ThePinIsCheckedBeforeThePort) {
  struct Row {
    QJsonValue port;
    QString pin;
    QString error;
  };
  const Row rows[] = {
      {8765, "12a4", "the PIN must be 4 digits"},
      {8765, "123", "the PIN must be 4 digits"},
      {8765, "12345", "the PIN must be 4 digits"},
      {8765, "", "the PIN must be 4 digits"},
      {8765, " 1234", "the PIN must be 4 digits"},
      {8765, QString::fromUtf8("\xd9\xa1\xd9\xa2\xd9\xa3\xd9\xa4"), "the PIN must be 4 digits"},  // Arabic-Indic
      {1023, "1234", "the port must be 1024 or higher"},
      {0, "1234", "the port must be 1024 or higher"},
      {-8765, "1234", "the port must be 1024 or higher"},
      {1023, "12a4", "the PIN must be 4 digits"},
      {65536, "1234", "the port must be 65535 or lower"},
      {8765.5, "1234", "remote_start: argument \"port\" must be an integer"},
      {"8765", "1234", "remote_start: argument \"port\" must be an integer"},
  };
  for (const Row& row : rows) {
    const CommandOutcome outcome = call(QStringLiteral("remote_start"), {{"port", row.port}, {"pin", row.pin}});
    EXPECT_FALSE(outcome.isOk) << row.pin.toStdString();
    EXPECT_EQ(outcome.error, row.error) << row.port.toDouble() << " " << row.pin.toStdString();
  }
  EXPECT_EQ(call(QStringLiteral("remote_state"), {{"json", "{}"}}).value, QJsonValue(QJsonValue::Null));
  EXPECT_TRUE(call(QStringLiteral("remote_stop"), {}).isOk);
}

// The QR image's modules, read back from its SVG: dark where a run covers.
struct QrImage {
  // `pixels` is the drawn width, `modules` is the viewBox width in modules including the quiet
  // zone, and `dark` is indexed as [y][x].
  int pixels = 0;
  int modules = 0;
  std::vector<std::vector<bool>> dark;
};

// The root must be `svg` with equal width and height, and the third viewBox number sets the grid.
// Each path's `d` is scanned for one-module-high runs, so "M4 4h7v1h-7z" darkens x 4 to 10 on row
// 4. A run past the grid makes `.at` throw; an XML error or a missing root gives nullopt.
std::optional<QrImage> readQr(const QString& svg) {
  QXmlStreamReader xml(svg);
  QrImage image;
  bool root = true;
  while (xml.readNextStartElement()) {
    if (root) {
      if (xml.name() != QLatin1String("svg")) return std::nullopt;
      image.pixels = xml.attributes().value("width").toInt();
      if (xml.attributes().value("height").toInt() != image.pixels) return std::nullopt;
      const auto box = xml.attributes().value("viewBox").toString().split(' ');
      if (box.size() != 4) return std::nullopt;
      image.modules = box[2].toInt();
      image.dark.assign(image.modules, std::vector<bool>(image.modules, false));
      root = false;
      continue;
    }
    if (xml.name() == QLatin1String("path")) {
      static const QRegularExpression run(QStringLiteral("M(\\d+) (\\d+)h(\\d+)v1h-\\3z"));
      for (const auto& m : run.globalMatch(xml.attributes().value("d").toString())) {
        const int x = m.captured(1).toInt(), y = m.captured(2).toInt(), n = m.captured(3).toInt();
        for (int i = 0; i < n; ++i) image.dark.at(y).at(x + i) = true;
      }
    }
    // The root took the `continue` so the reader would descend into its children; skipping here
    // moves past each child's contents to its next sibling.
    xml.skipCurrentElement();
  }
  if (xml.hasError() || root) return std::nullopt;
  return image;
}

TEST_F(RemoteCommandsTest, StartAnswersWithItsPortTheAddressAndTheAddressAsAQrCode) {
  const quint16 port = testing::freePort();
  const CommandOutcome started = start(port, "4826");
  ASSERT_TRUE(started.isOk) << started.error.toStdString();
  const QJsonObject result = started.value.toObject();
  EXPECT_EQ(result.value("port"), port);
  const QJsonArray urls = result.value("urls").toArray();
  ASSERT_EQ(urls.size(), 1);
  const QRegularExpression url(QStringLiteral("^http://(\\d+\\.\\d+\\.\\d+\\.\\d+):%1$").arg(port));
  const auto match = url.match(urls[0].toString());
  ASSERT_TRUE(match.hasMatch()) << urls[0].toString().toStdString();
  EXPECT_NE(match.captured(1), "0.0.0.0");

  const auto qr = readQr(result.value("qr").toString());
  ASSERT_TRUE(qr) << "not an SVG document";
  // Removing the 4-module quiet zone from both sides leaves the symbol itself, e.g. 37 modules
  // gives a side of 29, which is 21 + 4·2.
  const int side = qr->modules - 8;
  EXPECT_EQ((side - 21) % 4, 0) << "a QR code is 21 + 4k modules a side, not " << side;
  // Together these checks ask for the smallest whole-pixel module size reaching 180: with 37
  // modules, 185 pixels (5 each) passes, since 185 − 37 = 148 is below 180.
  EXPECT_GE(qr->pixels, 180);
  EXPECT_EQ(qr->pixels % qr->modules, 0);
  EXPECT_LT(qr->pixels - qr->modules, 180) << "modules one pixel smaller would still reach 180";
  for (int y = 0; y < qr->modules; ++y) {
    for (int x = 0; x < qr->modules; ++x) {
      const bool quiet = x < 4 || y < 4 || x >= qr->modules - 4 || y >= qr->modules - 4;
      if (quiet) {
        ASSERT_FALSE(qr->dark[y][x]) << "the quiet zone is dark at " << x << "," << y;
      }
    }
  }
  // The three finder patterns: a dark ring, a light ring, a dark 3x3 core.
  for (const auto& [fx, fy] : {std::pair{4, 4}, std::pair{4 + side - 7, 4}, std::pair{4, 4 + side - 7}}) {
    for (int dy = 0; dy < 7; ++dy) {
      for (int dx = 0; dx < 7; ++dx) {
        const int ring = std::max(std::abs(dx - 3), std::abs(dy - 3));
        EXPECT_EQ(qr->dark[fy + dy][fx + dx], ring != 2) << fx << "," << fy << " +" << dx << "," << dy;
      }
    }
  }

  // The address handed out really serves: a phone on that port signs in with the PIN just set.
  Phone phone(port);
  ASSERT_TRUE(phone.opened());
  EXPECT_FALSE(phone.signIn("4826").isEmpty());
}

TEST_F(RemoteCommandsTest, APortThatIsTakenFailsWithTheSystemsReasonAndLeavesNothingRunning) {
  const quint16 first = testing::freePort();
  ASSERT_TRUE(start(first, "4826").isOk);

  // Port 0 lets the system pick a free port, which the squatter then holds so the start on it must
  // fail.
  QTcpServer squatter;
  ASSERT_TRUE(squatter.listen(QHostAddress::AnyIPv4, 0));
  const CommandOutcome taken = start(squatter.serverPort(), "4826");
  ASSERT_FALSE(taken.isOk);
  const QString prefix = QStringLiteral("port %1: ").arg(squatter.serverPort());
  EXPECT_TRUE(taken.error.startsWith(prefix)) << taken.error.toStdString();
  EXPECT_GT(taken.error.size(), prefix.size()) << "the reason is missing";

  // The failed start still stopped the running server first, so nothing listens on the earlier
  // port any more.
  Phone phone(first);
  EXPECT_FALSE(phone.opened()) << "the earlier server was stopped before the new one was tried";
}

TEST_F(RemoteCommandsTest, AfterARestartNoEarlierTokenWorksAndOnlyTheNewPinSignsIn) {
  const quint16 port = testing::freePort();
  ASSERT_TRUE(start(port, "4826").isOk);
  Phone before(port);
  ASSERT_TRUE(before.opened());
  const QString token = before.signIn("4826");
  ASSERT_FALSE(token.isEmpty());

  // The restart reuses the port with a new PIN; the old phone must be closed, the old token and
  // old PIN denied, and only "1357" accepted.
  ASSERT_TRUE(start(port, "1357").isOk);
  EXPECT_TRUE(before.waitClosed()) << "a restart drops the phones of the old run";

  Phone after(port);
  ASSERT_TRUE(after.opened());
  after.send({{"type", "auth"}, {"token", token}});
  EXPECT_EQ(after.next()->value("type"), "denied");
  after.send({{"type", "auth"}, {"pin", "4826"}});
  EXPECT_EQ(after.next()->value("type"), "denied");
  EXPECT_FALSE(after.signIn("1357").isEmpty());
}

TEST_F(RemoteCommandsTest, AStatePublishedEarlierButRunLaterNeverReplacesANewerOne) {
  const quint16 port = testing::freePort();
  ASSERT_TRUE(start(port, "4826").isOk);
  Phone phone(port);
  ASSERT_TRUE(phone.opened());
  ASSERT_FALSE(phone.signIn("4826").isEmpty());

  // The pool may run two calls in either order: the one the page made later
  // (a higher arrival number) must be the one the phones keep.
  ASSERT_TRUE(call(QStringLiteral("remote_state"), {{"json", R"({"master":2})"}}, 20).isOk);
  ASSERT_TRUE(call(QStringLiteral("remote_state"), {{"json", R"({"master":1})"}}, 19).isOk);
  ASSERT_TRUE(call(QStringLiteral("remote_state"), {{"json", R"({"master":3})"}}, 21).isOk);
  std::vector<int> seen;
  while (seen.empty() || seen.back() != 3) {
    const auto state = phone.next();
    ASSERT_TRUE(state) << "the newest state never came";
    seen.push_back(state->value("state").toObject().value("master").toInt());
  }
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 0);
}

}  // namespace
}  // namespace rv
