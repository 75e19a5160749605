#pragma once
// Where the sim puts its files: the virtual-port folder that the host lists,
// and the control socket beside it.

#include <string>

#include "result.h"

namespace rv::sim {

// $XDG_RUNTIME_DIR/ravelle-dmx/ports, or /tmp/ravelle-dmx-<uid>/ports when
// XDG_RUNTIME_DIR is unset or empty.
std::string defaultPortsDir();

// The control socket's default: bridge-sim-<pid>.sock in the ports folder's
// parent.
std::string defaultControlPath(const std::string& portsDir, int pid);

// The registration file: bridge-sim-<pid>.json in the ports folder.
std::string registrationPath(const std::string& portsDir, int pid);

// `path` made absolute, without a trailing slash.
std::string absolutePath(const std::string& path);

// Creates the folder and its missing parents (mode 0700). The shared-/tmp
// fallback folder must be a real folder of this user (not a link), made
// private when it is not, or someone else could plant or read files there.
Result<bool> ensurePortsDir(const std::string& portsDir);

}  // namespace rv::sim
