/*
 * Builds the serial port list from the system's ports and from JSON registration files in the
 * virtual-port folder. The two sources are merged one entry per path, with the system's entry
 * kept, and sorted by the path's UTF-8 bytes. For the watcher, each entry also carries its
 * registration file and its canonical device path. `SystemPortCache` skips the system enumeration
 * while the system's fingerprint stays put and no change is reported. `toJson` turns the result
 * into what the page receives.
 */
#include "serial/serial_ports.h"

#include "platform/app_dirs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

namespace rv {

namespace {

// A USB id from a registration: a whole number 0-65535.
std::optional<int> usbId(const QJsonValue& v) {
  if (!v.isDouble()) return std::nullopt;
  const double d = v.toDouble();
  // 1027 is accepted; 1027.5, -1 and 70000 are rejected, and so is any value that is not a number.
  if (std::trunc(d) != d || d < 0 || d > 65535) return std::nullopt;
  return static_cast<int>(d);
}

// Byte order, not locale order: "COM10" sorts before "COM3" because '1' (0x31) is less than '3'
// (0x33).
bool pathBefore(const PortInfo& a, const PortInfo& b) { return a.path.toUtf8() < b.path.toUtf8(); }

std::optional<PortInfo> readPortFile(const QString& file) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  const QJsonObject obj = doc.object();

  const QJsonValue path = obj.value(QStringLiteral("path"));
  if (!path.isString() || path.toString().isEmpty()) return std::nullopt;
  const QJsonValue vendor = obj.value(QStringLiteral("usbVendorId"));
  const QJsonValue product = obj.value(QStringLiteral("usbProductId"));
  const QJsonValue name = obj.value(QStringLiteral("name"));
  // Only both ids missing or null counts as having no ids; vendor 1027 with a null product goes to
  // usbId(null), gets nullopt and the whole file is skipped.
  const bool noIds = (vendor.isNull() || vendor.isUndefined()) && (product.isNull() || product.isUndefined());

  platform::SystemPort port;
  port.path = path.toString();
  if (!noIds) {
    port.usbVendorId = usbId(vendor);
    port.usbProductId = usbId(product);
    if (!port.usbVendorId || !port.usbProductId) return std::nullopt;
  }
  // A name may be absent, null or a string; any other type rejects the file, and a missing name
  // reads as an empty string.
  if (!name.isUndefined() && !name.isNull() && !name.isString()) return std::nullopt;
  port.productName = name.toString();
  // Checked last, after the file's content is known to be valid, so a registration whose path is
  // gone is dropped.
  if (!QFileInfo::exists(port.path)) return std::nullopt;
  PortInfo info = portInfoFor(port);
  // A registration names itself, USB or not.
  if (!port.productName.isEmpty()) info.name = port.productName;
  return info;
}

}  // namespace

PortInfo portInfoFor(const platform::SystemPort& port) {
  PortInfo info;
  info.path = port.path;
  // Only a port with both ids counts as USB; a port with just one falls through to "Serial port"
  // and its id is dropped.
  if (port.usbVendorId && port.usbProductId) {
    info.usbVendorId = port.usbVendorId;
    info.usbProductId = port.usbProductId;
    const QString product = port.productName.trimmed();
    info.name = product.isEmpty() ? QStringLiteral("USB serial device") : product;
  } else {
    info.name = QStringLiteral("Serial port");
  }
  return info;
}

void sortByPath(PortList& ports) {
  std::stable_sort(ports.begin(), ports.end(), pathBefore);
}

ListedPorts readPortFolderEntries(const QString& folder) {
  ListedPorts ports;
  // With no folder (for example, when the runtime folder is unavailable), nothing is listed,
  // rather than letting an empty QDir read the current directory.
  if (folder.isEmpty()) return ports;
  const QDir dir(folder);
  // Files come in name order; the order is settled later by the merge's sort on paths.
  const QStringList files = dir.entryList({QStringLiteral("*.json")}, QDir::Files | QDir::Readable, QDir::Name);
  for (const QString& file : files) {
    // The cleaned absolute path is kept as the entry's registration, so a reported removal of that
    // file can be matched to the entry.
    const QString registration = QDir::cleanPath(dir.absoluteFilePath(file));
    if (auto info = readPortFile(registration)) {
      ports.push_back(ListedPort{std::move(*info), registration, QString()});
    }
  }
  return ports;
}

PortList readPortFolder(const QString& folder) { return portInfos(readPortFolderEntries(folder)); }

ListedPorts mergeListedPorts(const std::vector<platform::SystemPort>& system, const ListedPorts& registered) {
  ListedPorts ports;
  std::set<QString> paths;
  // System ports go into the set first, so a registration with the same path is dropped, as is a
  // repeated system path.
  for (const platform::SystemPort& port : system) {
    if (paths.insert(port.path).second) ports.push_back(ListedPort{portInfoFor(port), QString(), QString()});
  }
  for (const ListedPort& port : registered) {
    if (paths.insert(port.info.path).second) ports.push_back(port);
  }
  std::stable_sort(ports.begin(), ports.end(),
                   [](const ListedPort& a, const ListedPort& b) { return pathBefore(a.info, b.info); });
  return ports;
}

PortList mergePortLists(const std::vector<platform::SystemPort>& system, const PortList& registered) {
  ListedPorts entries;
  // Registrations given as bare PortInfo have no origins, so both origin fields stay empty.
  for (const PortInfo& port : registered) entries.push_back(ListedPort{port, QString(), QString()});
  return portInfos(mergeListedPorts(system, entries));
}

QString virtualPortFolder() {
  const auto runtime = platform::runtimeDir();
  return runtime.isOk() ? runtime.value() + QStringLiteral("/ports") : QString();
}

SystemPortCache::SystemPortCache(Enumerate enumerate, Fingerprint fingerprint)
    : enumerate_(std::move(enumerate)), fingerprint_(std::move(fingerprint)) {}

std::vector<platform::SystemPort> SystemPortCache::ports(bool changeReported) {
  // Taken before the list, so that a change while listing moves the next one.
  std::optional<std::string> now = fingerprint_();
  const bool same = now && lastFingerprint_ && *now == *lastFingerprint_;
  // Enumerates on the first call, on a reported change, or when the fingerprint differs from the
  // last one; otherwise the previous list is returned as it is.
  if (!last_ || changeReported || !same) last_ = enumerate_();
  lastFingerprint_ = std::move(now);
  return *last_;
}

PortList listPorts(const QString& virtualFolder) { return portInfos(listPortsWithOrigins(virtualFolder)); }

namespace {

ListedPorts withOrigins(const std::vector<platform::SystemPort>& system, const QString& virtualFolder) {
  ListedPorts ports = mergeListedPorts(system, readPortFolderEntries(virtualFolder));
  // canonicalFilePath follows every link and gives an empty string for a path that does not exist.
  for (ListedPort& port : ports) port.device = QFileInfo(port.info.path).canonicalFilePath();
  return ports;
}

}  // namespace

ListedPorts listPortsWithOrigins(const QString& virtualFolder) {
  return withOrigins(platform::systemSerialPorts(), virtualFolder);
}

ListedPorts listPortsWithOrigins(const QString& virtualFolder, SystemPortCache& cache, bool changeReported) {
  return withOrigins(cache.ports(changeReported), virtualFolder);
}

PortList portInfos(const ListedPorts& ports) {
  PortList infos;
  infos.reserve(ports.size());
  for (const ListedPort& port : ports) infos.push_back(port.info);
  return infos;
}

QJsonObject toJson(const PortInfo& port) {
  // An absent id becomes JSON null rather than a missing key, so the page always sees all four
  // keys.
  const auto id = [](const std::optional<int>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); };
  return QJsonObject{
      {QStringLiteral("path"), port.path},
      {QStringLiteral("usbVendorId"), id(port.usbVendorId)},
      {QStringLiteral("usbProductId"), id(port.usbProductId)},
      {QStringLiteral("name"), port.name},
  };
}

QJsonArray toJson(const PortList& ports) {
  QJsonArray array;
  for (const PortInfo& port : ports) array.append(toJson(port));
  return array;
}

}  // namespace rv
