#pragma once
// The program's per-user folders.

#include "app/result.h"

#include <QString>

namespace rv::platform {

// The folder for the program's sockets and the virtual-port folder:
// $XDG_RUNTIME_DIR/ravelle-dmx, or /tmp/ravelle-dmx-<uid> when that is unset.
// Made with mode 0700 if missing; refused when it is not a folder of this
// user's own that nobody else may enter.
Result<QString> runtimeDir();

// Where the program keeps its own data (the web profile): the user's data
// folder for this application. Needs the application name set.
QString appDataDir();

// Where cached web content goes.
QString appCacheDir();

}  // namespace rv::platform
