#pragma once
// The desktop host's process: start-up, the windows and the orderly end.

namespace rv {

// Runs the program; returns the process's exit code.
int runApp(int argc, char** argv);

}  // namespace rv
