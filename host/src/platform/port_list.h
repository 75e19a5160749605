#pragma once
// The serial ports the system knows of, as it reports them. One
// implementation file per OS.

#include <QString>

#include <optional>
#include <string>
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

// A short summary of what systemSerialPorts() is made from, far cheaper to
// take than the list itself (no device is opened, the device manager is not
// asked): while it stays the same, so does the list. Empty when the system
// offers nothing of the kind; then every list must be taken in full.
std::optional<std::string> systemPortsFingerprint();

}  // namespace rv::platform
