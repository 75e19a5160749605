#pragma once
// The Linux port fingerprint, with the folders it reads as parameters so that
// tests can point it at a tree of their own.

#include <optional>
#include <string>

namespace rv::platform {

struct PortFolders {
  std::string ttyClass = "/sys/class/tty";  // one link per tty the kernel has
  std::string byId = "/dev/serial/by-id";   // udev's stable names for USB serial adapters
};

// Every tty the kernel has and every stable name, each with its inode number
// (an entry removed and made again gets a new one), and where each stable
// name leads. Nothing is opened or looked up but the two folders. Empty when
// the tty folder cannot be read.
std::optional<std::string> portFingerprint(const PortFolders& folders);

}  // namespace rv::platform
