#pragma once
// The serial port list: the system's ports and the ports registered in the
// virtual-port folder, each as a PortInfo, sorted by path.

#include "platform/port_list.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>
#include <string>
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

// One entry of the list with where it came from, so that a removal the system
// reports (a device node, a link, a registration file) can be traced back to
// the port it took away. Never sent to the page.
struct ListedPort {
  PortInfo info;
  QString registration;  // the registration file it was read from; empty for a system port
  QString device;        // its path with every link followed; empty when that cannot be resolved
};

using ListedPorts = std::vector<ListedPort>;

// A USB device is named by its product name, or "USB serial device" when the
// system reports none; any other port is a "Serial port".
PortInfo portInfoFor(const platform::SystemPort& port);

// By path in byte order (COM10 before COM3).
void sortByPath(PortList& ports);

// The registrations in `folder` (*.json files each holding one PortInfo).
// A file that does not parse, or whose path does not exist, is skipped.
PortList readPortFolder(const QString& folder);

// The registrations in `folder`, each with its file.
ListedPorts readPortFolderEntries(const QString& folder);

// The system's ports and the folder's, one entry per path (a system port wins
// over a registration of the same path), sorted by path.
PortList mergePortLists(const std::vector<platform::SystemPort>& system, const PortList& registered);
ListedPorts mergeListedPorts(const std::vector<platform::SystemPort>& system, const ListedPorts& registered);

// $XDG_RUNTIME_DIR/ravelle-dmx/ports (or the per-user folder in /tmp); empty
// when the runtime folder cannot be had.
QString virtualPortFolder();

// The system's ports, taken in full only when they may have changed: the
// first time, when the system reported a change, and when the system's
// fingerprint moved since the last full list. Otherwise the last list stands,
// so an unchanged second costs microseconds instead of an enumeration. For
// one thread at a time.
class SystemPortCache {
 public:
  using Enumerate = std::function<std::vector<platform::SystemPort>()>;
  using Fingerprint = std::function<std::optional<std::string>()>;

  SystemPortCache(Enumerate enumerate = platform::systemSerialPorts,
                  Fingerprint fingerprint = platform::systemPortsFingerprint);

  std::vector<platform::SystemPort> ports(bool changeReported);

 private:
  Enumerate enumerate_;
  Fingerprint fingerprint_;
  std::optional<std::string> lastFingerprint_;
  std::optional<std::vector<platform::SystemPort>> last_;
};

// Everything above: what serial_list answers and the port watcher compares.
PortList listPorts(const QString& virtualFolder);
// The same list with where each entry came from, for the port watcher; the
// system's part from `cache`, the folder read afresh every time.
ListedPorts listPortsWithOrigins(const QString& virtualFolder);
ListedPorts listPortsWithOrigins(const QString& virtualFolder, SystemPortCache& cache, bool changeReported);
// The entries as the page gets them.
PortList portInfos(const ListedPorts& ports);

// Keys path, usbVendorId, usbProductId, name; a missing id is null.
QJsonObject toJson(const PortInfo& port);
QJsonArray toJson(const PortList& ports);

}  // namespace rv
