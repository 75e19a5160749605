// The kernel's device events: reading them, which of them move the serial
// port list, and the port-change watch hearing one the kernel really sends.

#include "platform/port_changes.h"
#include "platform/uevent_linux.h"

#include <QFile>
#include <gtest/gtest.h>

#include <string>

namespace rv {
namespace {

using namespace std::chrono_literals;
using platform::MonoClock;
using platform::readDeviceEvent;

std::string datagram(std::initializer_list<const char*> parts) {
  std::string out;
  for (const char* part : parts) {
    out += part;
    out += '\0';
  }
  return out;
}

// Recorded off a netlink socket here (the serial port's own events, asked for
// by writing to its uevent file); the USB ones are as a kernel sends them when
// an Arduino is plugged in and pulled out.
const std::string kSerialAdd = datagram(
    {"add@/devices/pnp0/00:00/00:00:0/00:00:0.0/tty/ttyS0", "ACTION=add",
     "DEVPATH=/devices/pnp0/00:00/00:00:0/00:00:0.0/tty/ttyS0", "SUBSYSTEM=tty", "SYNTH_UUID=0", "MAJOR=4",
     "MINOR=64", "DEVNAME=ttyS0", "SEQNUM=849"});
const std::string kSerialChange = datagram(
    {"change@/devices/pnp0/00:00/00:00:0/00:00:0.0/tty/ttyS0", "ACTION=change",
     "DEVPATH=/devices/pnp0/00:00/00:00:0/00:00:0.0/tty/ttyS0", "SUBSYSTEM=tty", "SYNTH_UUID=0", "MAJOR=4",
     "MINOR=64", "DEVNAME=ttyS0", "SEQNUM=848"});
const std::string kAcmAdd = datagram(
    {"add@/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/tty/ttyACM0", "ACTION=add",
     "DEVPATH=/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/tty/ttyACM0", "SUBSYSTEM=tty", "MAJOR=166",
     "MINOR=0", "DEVNAME=ttyACM0", "SEQNUM=4242"});
const std::string kAcmRemove = datagram(
    {"remove@/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/tty/ttyACM0", "ACTION=remove",
     "DEVPATH=/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/tty/ttyACM0", "SUBSYSTEM=tty", "MAJOR=166",
     "MINOR=0", "DEVNAME=ttyACM0", "SEQNUM=4251"});
const std::string kUsbAdd = datagram(
    {"add@/devices/pci0000:00/0000:00:14.0/usb1/1-2", "ACTION=add", "DEVPATH=/devices/pci0000:00/0000:00:14.0/usb1/1-2",
     "SUBSYSTEM=usb", "MAJOR=189", "MINOR=3", "DEVNAME=bus/usb/001/004", "DEVTYPE=usb_device", "PRODUCT=2341/43/1",
     "SEQNUM=4240"});

TEST(DeviceEvents, ReadsTheKernelsEventsAndKnowsWhichMoveThePortList) {
  struct Row {
    const char* what;
    std::string datagram;
    bool read;
    std::string action, subsystem, devName;
    bool movesPorts;
  };
  const Row rows[] = {
      {"a serial port added", kSerialAdd, true, "add", "tty", "ttyS0", true},
      {"a serial port changed", kSerialChange, true, "change", "tty", "ttyS0", false},
      {"an Arduino's port came", kAcmAdd, true, "add", "tty", "ttyACM0", true},
      {"an Arduino's port went", kAcmRemove, true, "remove", "tty", "ttyACM0", true},
      {"the USB device under it", kUsbAdd, true, "add", "usb", "bus/usb/001/004", false},
      {"udev's re-broadcast", datagram({"libudev", "ACTION=add", "SUBSYSTEM=tty"}), false, "", "", "", false},
      {"a header without its fields", "add@/devices/x/tty/ttyS0", false, "", "", "", false},
      {"no subsystem", datagram({"add@/devices/x", "ACTION=add"}), false, "", "", "", false},
      {"the header and the field disagree", datagram({"add@/devices/x", "ACTION=remove", "SUBSYSTEM=tty"}), false,
       "", "", "", false},
      {"an empty action", datagram({"@/devices/x", "SUBSYSTEM=tty"}), false, "", "", "", false},
      {"nothing", "", false, "", "", "", false},
  };
  for (const Row& row : rows) {
    const auto event = readDeviceEvent(row.datagram);
    ASSERT_EQ(event.has_value(), row.read) << row.what;
    if (!event) continue;
    EXPECT_EQ(event->action, row.action) << row.what;
    EXPECT_EQ(event->subsystem, row.subsystem) << row.what;
    EXPECT_EQ(event->devName, row.devName) << row.what;
    EXPECT_EQ(platform::changesSerialPorts(*event), row.movesPorts) << row.what;
  }
}

// The kernel announces a device again when "add" is written to its uevent
// file, which only root may do; the node and its driver are left as they are.
TEST(DeviceEvents, ThePortWatchHearsTheKernelAnnounceASerialPort) {
  QFile announce(QStringLiteral("/sys/class/tty/ttyS0/uevent"));
  if (!announce.exists() || !announce.open(QIODevice::WriteOnly)) {
    GTEST_SKIP() << "no serial port here whose device event this user may ask for";
  }
  // No folders: only the device events can report anything.
  auto made = platform::watchFolders({}, true);
  ASSERT_TRUE(made.isOk()) << made.error().toStdString();
  platform::PortChanges& changes = *made.value();
  if (!changes.hearsDevices()) GTEST_SKIP() << "this system gives no device events";

  ASSERT_EQ(announce.write("add\n"), 4);
  announce.close();
  platform::PortChangeReport heard;
  const auto deadline = MonoClock::now() + 10s;
  while (!heard.systemPorts && MonoClock::now() < deadline) heard = changes.waitUntil(deadline);
  EXPECT_TRUE(heard.systemPorts) << "the kernel's event for ttyS0 did not count as a change among the system's ports";
}

}  // namespace
}  // namespace rv
