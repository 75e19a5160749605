#include "platform/port_list.h"

#include <QSerialPortInfo>

namespace rv::platform {

std::vector<SystemPort> systemSerialPorts() {
  std::vector<SystemPort> ports;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
    SystemPort port;
    // The device node (/dev/ttyUSB0), which is what open() takes here.
    port.path = info.systemLocation();
    if (info.hasVendorIdentifier() && info.hasProductIdentifier()) {
      port.usbVendorId = info.vendorIdentifier();
      port.usbProductId = info.productIdentifier();
    }
    port.productName = info.description();
    ports.push_back(std::move(port));
  }
  return ports;
}

}  // namespace rv::platform
