// The serial commands as a page calls them: their arguments, the raw body
// and its header, their error texts, and a port belonging to the window that
// opened it.

#include "app/commands.h"
#include "app/events.h"
#include "app/host_channel.h"
#include "app/json_text.h"
#include "serial/link_bridge_sim.h"
#include "serial/serial_commands.h"
#include "serial/serial_service.h"
#include "serial/serial_test_events.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <optional>

namespace rv {
namespace {

using namespace std::chrono_literals;

// The bridge simulator starts with a short boot time and is registered in the ports folder whose
// path it gives. The serial commands are then registered against that folder, so the listing can
// find it. serial_ is declared after sim_, so it is destroyed first and its ports close before the
// simulator goes away.
class SerialCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    sim_ = testing::BridgeSim::start(BRIDGE_SIM_PATH, {"--boot-ms", "50"}, error, /*registered=*/true);
    ASSERT_TRUE(sim_) << error;
    path_ = QString::fromStdString(sim_->path());
    registerSerialCommands(table_, serial_, QString::fromStdString(sim_->portsDir()));
  }

  // The table may answer from its pool and through a callback. pumpUntil runs events until the
  // answer arrives or five seconds pass. A missing answer becomes the failure "no answer", so the
  // test can go on and report it.
  CommandOutcome call(CommandCall c) {
    std::optional<CommandOutcome> answer;
    table_.call(c, [&](const CommandOutcome& o) { answer = o; });
    EXPECT_TRUE(events_.pumpUntil([&] { return answer.has_value(); }, 5s)) << c.name.toStdString();
    return answer.value_or(CommandOutcome::fail("no answer"));
  }

  CommandOutcome json(const QString& name, const QJsonObject& args) { return call({name, args, {}}); }

  // The body goes over as raw bytes, and the x-port header names the port that receives them.
  CommandOutcome lines(const QByteArray& body, QHash<QString, QString> headers) {
    return call({QStringLiteral("serial_lines"), body, std::move(headers)});
  }

  EventBus bus_;
  testing::EventCapture events_{bus_};
  QThreadPool pool_;
  CommandTable table_{pool_};
  std::unique_ptr<testing::BridgeSim> sim_;
  Serial serial_{bus_};
  QString path_;
};

TEST_F(SerialCommands, ListingIncludesTheRegisteredBridge) {
  const CommandOutcome listed = json("serial_list", {});
  ASSERT_TRUE(listed.isOk) << listed.error.toStdString();
  const QJsonObject expected{{"path", path_}, {"usbVendorId", 9025}, {"usbProductId", 67}, {"name", "Virtual bridge"}};
  EXPECT_TRUE(listed.value.toArray().contains(expected)) << toJsonText(listed.value).toStdString();
}

TEST_F(SerialCommands, OpenWriteAndCloseAnswerNull) {
  EXPECT_EQ(json("serial_open", {{"path", path_}, {"baud", 115200}}).value, QJsonValue(QJsonValue::Null));
  ASSERT_TRUE(serial_.isOpen(path_));
  // "Z4\n" is a frame-length line, so a minimal valid body reaches the open port.
  const CommandOutcome written = lines("Z4\n", {{"x-port", path_}});
  EXPECT_TRUE(written.isOk) << written.error.toStdString();
  EXPECT_EQ(written.value, QJsonValue(QJsonValue::Null));
  const CommandOutcome closed = json("serial_close", {{"path", path_}});
  EXPECT_TRUE(closed.isOk);
  EXPECT_EQ(closed.value, QJsonValue(QJsonValue::Null));
  EXPECT_FALSE(serial_.isOpen(path_));
}

TEST_F(SerialCommands, ErrorsAreThePagesTexts) {
  struct Row {
    const char* what;
    CommandCall call;
    QString error;
  };
  // The test never opens this path. It serves both for a port that is not open and for a device
  // that is missing.
  const QString closed = QStringLiteral("/dev/pts/99999");
  const Row rows[] = {
      {"lines without the header", {"serial_lines", QByteArray("B1:1\n"), {}}, "missing x-port header"},
      {"lines with an empty header", {"serial_lines", QByteArray("B1:1\n"), {{"x-port", ""}}}, "missing x-port header"},
      {"lines as JSON", {"serial_lines", QJsonValue(QJsonObject{{"lines", "B1:1"}}), {{"x-port", path_}}},
       "expected raw bytes"},
      {"lines for a port that is not open", {"serial_lines", QByteArray("B1:1\n"), {{"x-port", closed}}},
       closed + " is not open"},
      {"open without a baud rate", {"serial_open", QJsonValue(QJsonObject{{"path", path_}}), {}},
       R"(serial_open: missing argument "baud")"},
      {"open with a fractional baud rate", {"serial_open", QJsonValue(QJsonObject{{"path", path_}, {"baud", 115200.5}}), {}},
       R"(serial_open: argument "baud" must be an integer)"},
      {"open at a rate the port cannot do", {"serial_open", QJsonValue(QJsonObject{{"path", path_}, {"baud", 1e12}}), {}},
       "unsupported baud rate 1000000000000"},
      {"open of a missing device", {"serial_open", QJsonValue(QJsonObject{{"path", closed}, {"baud", 115200}}), {}},
       "No such file or directory"},
  };
  for (const Row& row : rows) {
    const CommandOutcome outcome = call(row.call);
    EXPECT_FALSE(outcome.isOk) << row.what;
    EXPECT_EQ(outcome.error, row.error) << row.what;
  }
  // Every row fails, so none of them may leave the simulator's port open.
  EXPECT_FALSE(serial_.isOpen(path_)) << "no failed open left the port open";
  // Closing a port that is not open answers null rather than an error.
  EXPECT_EQ(json("serial_close", {{"path", closed}}).value, QJsonValue(QJsonValue::Null));
}

TEST_F(SerialCommands, APortBelongsToTheWindowWhosePageOpenedIt) {
  // A page calling through a HostChannel named "main" makes "main" the owner of the port it opens,
  // so only closing by that owner closes the port.
  HostChannel mainPage(table_, bus_, QStringLiteral("main"));
  bool answered = false;
  bool ok = false;
  QObject::connect(&mainPage, &HostChannel::reply, [&](const QString&, bool success, const QString&) {
    answered = true;
    ok = success;
  });
  mainPage.invoke(QStringLiteral("1"), QStringLiteral("serial_open"), false,
                  toJsonText(QJsonObject{{"path", path_}, {"baud", 115200}}), {});
  ASSERT_TRUE(events_.pumpUntil([&] { return answered; }, 5s));
  ASSERT_TRUE(ok);

  serial_.closeOwnedBy(QStringLiteral("visualiser-0"));
  EXPECT_TRUE(serial_.isOpen(path_));
  serial_.closeOwnedBy(QStringLiteral("main"));
  EXPECT_FALSE(serial_.isOpen(path_));
}

}  // namespace
}  // namespace rv
