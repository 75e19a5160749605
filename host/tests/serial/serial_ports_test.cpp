// The serial port list: how a system port is named, the order of the list,
// and which registrations of the virtual-port folder count.

#include "app/json_text.h"
#include "serial/serial_ports.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace rv {
namespace {

using platform::SystemPort;

// A name made only of blanks counts as missing. A port that is not USB gets the generic name even
// when the system reports a description. A port with only one of its two ids loses both and is
// named as a port that is not USB.
TEST(SerialPorts, SystemPortsAreNamedByWhatTheSystemReports) {
  struct Row {
    const char* what;
    SystemPort port;
    PortInfo expected;
  };
  const Row rows[] = {
      {"USB with a product name", {"COM3", 9025, 67, "Arduino Uno"}, {"COM3", 9025, 67, "Arduino Uno"}},
      {"USB without a product name", {"COM4", 6790, 29987, ""}, {"COM4", 6790, 29987, "USB serial device"}},
      {"USB with a blank product name", {"COM5", 1027, 24577, "  "}, {"COM5", 1027, 24577, "USB serial device"}},
      {"not USB", {"/dev/ttyS0", std::nullopt, std::nullopt, "16550A UART"},
       {"/dev/ttyS0", std::nullopt, std::nullopt, "Serial port"}},
      {"half a USB id", {"COM6", 9025, std::nullopt, "Odd"}, {"COM6", std::nullopt, std::nullopt, "Serial port"}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(portInfoFor(row.port), row.expected) << row.what;
  }
}

// Byte order puts '/' before upper case and upper case before lower case, so "com2" comes last.
// "COM10" precedes "COM3" because '1' < '3'. The registered COM3 duplicates a system path and is
// dropped, so a single COM3 remains, at index 3.
TEST(SerialPorts, TheListIsSortedByPathInByteOrderOneEntryPerPath) {
  const std::vector<SystemPort> system = {
      {"COM3", 9025, 67, "Arduino Uno"},
      {"COM10", std::nullopt, std::nullopt, ""},
      {"/dev/ttyUSB0", 1027, 24577, "FT232R USB UART"},
      {"com2", std::nullopt, std::nullopt, ""},
  };
  const PortList registered = {
      {"/dev/pts/7", 9025, 67, "Virtual bridge"},
      {"COM3", 1, 2, "A registration of a path the system lists"},
  };
  const PortList ports = mergePortLists(system, registered);
  std::vector<QString> paths;
  for (const auto& p : ports) paths.push_back(p.path);
  EXPECT_EQ(paths, (std::vector<QString>{"/dev/pts/7", "/dev/ttyUSB0", "COM10", "COM3", "com2"}));
  EXPECT_EQ(ports[3].name, "Arduino Uno") << "the system's own entry wins";
}

TEST(SerialPorts, PortInfoJsonHasEveryKeyWithNullForMissingIds) {
  // Keys come out in alphabetical order, and a missing id is written as null rather than left out.
  EXPECT_EQ(toJsonText(toJson(PortList{{"COM3", 9025, 67, "Arduino Uno"}, {"COM1", {}, {}, "Serial port"}})),
            R"([{"name":"Arduino Uno","path":"COM3","usbProductId":67,"usbVendorId":9025},)"
            R"({"name":"Serial port","path":"COM1","usbProductId":null,"usbVendorId":null}])");
}

// Each test gets its own temporary folder holding an empty file named "device", a path that
// exists.
class PortFolder : public ::testing::Test {
 protected:
  void write(const QString& name, const QByteArray& text) {
    QFile file(dir_.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  }
  // A device path that exists.
  QByteArray existing() { return dir_.filePath(QStringLiteral("device")).toUtf8(); }

  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QFile device(dir_.filePath(QStringLiteral("device")));
    ASSERT_TRUE(device.open(QIODevice::WriteOnly));
  }

  QTemporaryDir dir_;
};

// Of the eleven files, three count. bridge, plain and unnamed-usb do; unnamed-usb gets the default
// USB name. Rejected: gone names a path that does not exist, broken is cut-off JSON, array is not
// an object, no-path lacks the path, bad-id gives an id as text, big-id gives 70000, one-id gives
// a single id, and notes.txt lacks the .json ending.
TEST_F(PortFolder, OnlyRegistrationsThatParseAndNameAnExistingPathCount) {
  const QByteArray path = existing();
  write("bridge.json", R"({"path":")" + path + R"(","usbVendorId":9025,"usbProductId":67,"name":"Virtual bridge"})");
  write("plain.json", R"({"path":"/dev/null","usbVendorId":null,"usbProductId":null,"name":"Bench port"})");
  write("unnamed-usb.json", R"({"path":"/dev/zero","usbVendorId":1027,"usbProductId":24577})");
  write("gone.json", R"({"path":"/dev/pts/99999","usbVendorId":9025,"usbProductId":67,"name":"Unplugged"})");
  write("broken.json", R"({"path":")" + path + R"(","usbVendorId":90)");
  write("array.json", R"([{"path":"/dev/null"}])");
  write("no-path.json", R"({"usbVendorId":9025,"usbProductId":67,"name":"No path"})");
  write("bad-id.json", R"({"path":"/dev/null","usbVendorId":"9025","usbProductId":67,"name":"Text id"})");
  write("big-id.json", R"({"path":"/dev/null","usbVendorId":70000,"usbProductId":67,"name":"Too big"})");
  write("one-id.json", R"({"path":"/dev/null","usbVendorId":9025,"name":"Half"})");
  write("notes.txt", R"({"path":"/dev/null","name":"Not a registration"})");

  PortList ports = readPortFolder(dir_.path());
  // The folder's read order is not fixed, so the list is sorted before its entries are compared.
  sortByPath(ports);
  ASSERT_EQ(ports.size(), 3u);
  EXPECT_EQ(ports[0], (PortInfo{"/dev/null", std::nullopt, std::nullopt, "Bench port"}));
  EXPECT_EQ(ports[1], (PortInfo{"/dev/zero", 1027, 24577, "USB serial device"}));
  EXPECT_EQ(ports[2], (PortInfo{QString::fromUtf8(path), 9025, 67, "Virtual bridge"}));
}

TEST_F(PortFolder, AMissingFolderListsNothing) {
  EXPECT_TRUE(readPortFolder(dir_.filePath(QStringLiteral("no-such-folder"))).empty());
  // An empty folder path also lists nothing rather than reading the current directory.
  EXPECT_TRUE(readPortFolder(QString()).empty());
}

// The system's part of the list is taken in full only when it may have
// changed; otherwise the last full list stands, even when the system would
// now say otherwise (which it cannot without its fingerprint moving).
TEST(SystemPortCache, EnumeratesOnlyWhenTheFingerprintMovesOrAChangeWasReported) {
  struct Step {
    const char* what;
    std::optional<std::string> fingerprint;
    bool changeReported;
    bool enumerates;
  };
  // With no fingerprint to be had, every call enumerates, because the cache cannot tell whether
  // anything changed. A fingerprint that returns after none counts as moved.
  const Step steps[] = {
      {"the first list", "a", false, true},
      {"the same fingerprint", "a", false, false},
      {"again the same", "a", false, false},
      {"the fingerprint moved", "b", false, true},
      {"a change reported, the fingerprint still", "b", true, true},
      {"quiet again", "b", false, false},
      {"no fingerprint to be had", std::nullopt, false, true},
      {"still none", std::nullopt, false, true},
      {"one again, after none", "b", false, true},
      {"and quiet", "b", false, false},
  };
  int enumerations = 0;
  std::optional<std::string> fingerprint;
  SystemPortCache cache(
      [&] {
        ++enumerations;
        // Each enumeration gives a path numbered by its count, so the path returned proves which
        // enumeration the cache is serving.
        return std::vector<SystemPort>{{QStringLiteral("/dev/ttyACM%1").arg(enumerations), 9025, 67, "Arduino Uno"}};
      },
      [&] { return fingerprint; });
  int expected = 0;
  for (const Step& step : steps) {
    fingerprint = step.fingerprint;
    const auto ports = cache.ports(step.changeReported);
    if (step.enumerates) ++expected;
    EXPECT_EQ(enumerations, expected) << step.what;
    ASSERT_EQ(ports.size(), 1u) << step.what;
    EXPECT_EQ(ports[0].path, QStringLiteral("/dev/ttyACM%1").arg(expected)) << step.what << ": the latest full list";
  }
}

// The test runs against the real system. It assumes nothing is plugged in or removed during the
// three calls, so only the first call enumerates.
TEST(SystemPortCache, ThisSystemsFingerprintHoldsStillWhileNothingIsPluggedIn) {
  int enumerations = 0;
  SystemPortCache cache(
      [&] {
        ++enumerations;
        return platform::systemSerialPorts();
      },
      platform::systemPortsFingerprint);
  for (int n = 0; n < 3; ++n) cache.ports(false);
  EXPECT_TRUE(platform::systemPortsFingerprint().has_value());
  EXPECT_EQ(enumerations, 1);
}

}  // namespace
}  // namespace rv
