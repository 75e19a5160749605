#pragma once
// The serial ports the system knows of, as it reports them. One
// implementation file per OS.

#include <QString>

#include <optional>
#include <vector>

namespace rv::platform {

struct SystemPort {
  QString path;  // the name SerialHandle::open takes
  std::optional<int> usbVendorId;
  std::optional<int> usbProductId;
  QString productName;  // empty when the system reports none
};

// Empty when the system cannot be asked.
std::vector<SystemPort> systemSerialPorts();

}  // namespace rv::platform
