#pragma once
// The desktop host's process: start-up, the windows and the orderly end.

namespace rv {

// Runs the program as the given version; returns the process's exit code.
// After an update has been installed it does not return: the new version
// runs in this process's place.
int runApp(int argc, char** argv, const char* version);

}  // namespace rv
