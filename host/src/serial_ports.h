#pragma once
// The serial port list: the system's ports and the ports registered in the
// virtual-port folder, each as a PortInfo, sorted by path.

#include "platform/port_list.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

namespace rv {

struct PortInfo {
  QString path;
  std::optional<int> usbVendorId;   // both ids, or neither
  std::optional<int> usbProductId;
  QString name;

  bool operator==(const PortInfo&) const = default;
};

using PortList = std::vector<PortInfo>;

// A USB device is named by its product name, or "USB serial device" when the
// system reports none; any other port is a "Serial port".
PortInfo portInfoFor(const platform::SystemPort& port);

// By path in byte order (COM10 before COM3).
void sortByPath(PortList& ports);

// The registrations in `folder` (*.json files each holding one PortInfo).
// A file that does not parse, or whose path does not exist, is skipped.
PortList readPortFolder(const QString& folder);

// The system's ports and the folder's, one entry per path (a system port wins
// over a registration of the same path), sorted by path.
PortList mergePortLists(const std::vector<platform::SystemPort>& system, const PortList& registered);

// $XDG_RUNTIME_DIR/ravelle-dmx/ports (or the per-user folder in /tmp); empty
// when the runtime folder cannot be had.
QString virtualPortFolder();

// Everything above: what serial_list answers and the port watcher compares.
PortList listPorts(const QString& virtualFolder);

// Keys path, usbVendorId, usbProductId, name; a missing id is null.
QJsonObject toJson(const PortInfo& port);
QJsonArray toJson(const PortList& ports);

}  // namespace rv
