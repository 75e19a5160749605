#pragma once
// The kernel's device events (uevents), as the system's device manager reads
// them off a netlink socket: one datagram per event, "ACTION@DEVPATH" and
// then KEY=VALUE fields, each ended by a zero byte. Only the reading is here;
// the socket lives with the port-change watch.

#include <optional>
#include <string>
#include <string_view>

namespace rv::platform {

struct DeviceEvent {
  std::string action;     // add, remove, change, move, bind, unbind, …
  std::string devPath;    // under /sys
  std::string subsystem;  // tty, usb, …
  std::string devName;    // the node under /dev (ttyACM0, …); empty when it has none
};

// Nothing for what is not a kernel event, or does not read as one: udev's own
// re-broadcasts (which start "libudev") and anything cut short.
std::optional<DeviceEvent> readDeviceEvent(std::string_view datagram);

// Whether the event can change the serial port list: a terminal device came,
// went or was renamed. A "change" or a driver binding leaves the list as it is.
bool changesSerialPorts(const DeviceEvent& event);

}  // namespace rv::platform
