#pragma once
// The program's per-user folders.

#include "app/result.h"

#include <QString>

namespace rv::platform {

// The program's reverse-domain identifier, which names its settings folder.
inline constexpr char kAppIdentifier[] = "com.ravelle.dmx";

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

// The user's Documents folder; fails with the system's text when there is
// none to be found.
Result<QString> documentsDir();

// The folder for the program's own settings files: the user's roaming
// settings folder, in a sub-folder named by the program's reverse-domain
// identifier. Worked out, not made; fails when there is no such folder.
Result<QString> settingsDir();

}  // namespace rv::platform
