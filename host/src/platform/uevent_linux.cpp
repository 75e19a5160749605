/*
 * Parses one uevent datagram. The header before the first zero byte must be ACTION@DEVPATH, with
 * both parts non-empty. The zero-ended fields after it fill subsystem and device name, and an
 * ACTION field must match the header. An event without a subsystem is rejected. changesSerialPorts
 * then keeps only tty add, remove and move events.
 */
#include "platform/uevent_linux.h"

namespace rv::platform {

std::optional<DeviceEvent> readDeviceEvent(std::string_view datagram) {
  const size_t headerEnd = datagram.find('\0');
  if (headerEnd == std::string_view::npos) return std::nullopt;
  const std::string_view header = datagram.substr(0, headerEnd);
  const size_t at = header.find('@');
  // For "add@/devices/x" at is 3; an '@' first or last would leave the action or path empty.
  if (at == std::string_view::npos || at == 0 || at + 1 == header.size()) return std::nullopt;

  DeviceEvent event;
  event.action = header.substr(0, at);
  event.devPath = header.substr(at + 1);
  for (size_t start = headerEnd + 1; start < datagram.size();) {
    size_t end = datagram.find('\0', start);
    if (end == std::string_view::npos) end = datagram.size();
    const std::string_view field = datagram.substr(start, end - start);
    start = end + 1;
    const size_t equals = field.find('=');
    // Fields without '=' are skipped, not treated as an error.
    if (equals == std::string_view::npos) continue;
    const std::string_view key = field.substr(0, equals);
    const std::string_view value = field.substr(equals + 1);
    if (key == "ACTION") {
      // The header and the field say the same; a datagram where they differ
      // is not one the kernel wrote.
      if (value != event.action) return std::nullopt;
    } else if (key == "SUBSYSTEM") {
      event.subsystem = value;
    } else if (key == "DEVNAME") {
      event.devName = value;
    }
  }
  if (event.subsystem.empty()) return std::nullopt;
  return event;
}

bool changesSerialPorts(const DeviceEvent& event) {
  if (event.subsystem != "tty") return false;
  return event.action == "add" || event.action == "remove" || event.action == "move";
}

}  // namespace rv::platform
