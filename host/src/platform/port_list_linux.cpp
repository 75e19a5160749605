#include "platform/port_list.h"
#include "platform/port_list_linux.h"

#include <QSerialPortInfo>

#include <algorithm>
#include <cstring>
#include <utility>
#include <dirent.h>
#include <unistd.h>

namespace rv::platform {

namespace {

// A folder's entries, read without looking any of them up: each by name with
// its inode number, which sysfs and devtmpfs give anew to an entry removed
// and made again (a device that comes again), and, when asked, where it
// leads if it is a link. Sorted by name: the order readdir gives is the
// folder's, not a promise. Empty when the folder cannot be opened.
std::optional<std::string> entriesOf(const std::string& path, bool withTargets) {
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) return std::nullopt;
  std::vector<std::string> lines;
  char target[512];
  while (const dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    std::string line = std::string(entry->d_name) + ' ' + std::to_string(entry->d_ino);
    if (withTargets) {
      const ssize_t n = readlinkat(dirfd(dir), entry->d_name, target, sizeof target);
      if (n > 0) line += " > " + std::string(target, static_cast<size_t>(n));
    }
    lines.push_back(std::move(line));
  }
  closedir(dir);
  std::sort(lines.begin(), lines.end());
  std::string all;
  for (const std::string& line : lines) all += line + '\n';
  return all;
}

}  // namespace

std::optional<std::string> portFingerprint(const PortFolders& folders) {
  // Every tty the kernel has, a few dozen links, most of them terminals that
  // never change; only the names and inode numbers are read.
  const auto ttys = entriesOf(folders.ttyClass, false);
  if (!ttys) return std::nullopt;
  // The stable names exist only while an adapter is plugged in, so there are
  // few: where each leads is read too.
  return *ttys + "by-id\n" + entriesOf(folders.byId, true).value_or(std::string());
}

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

std::optional<std::string> systemPortsFingerprint() { return portFingerprint(PortFolders{}); }

}  // namespace rv::platform
