#pragma once
// The sim's command line.

#include <string>
#include <vector>

#include "result.h"
#include "simulator.h"

namespace rv::sim {

struct CommandLine {
  SimOptions options;
  bool showHelp = false;
};

// Reads the arguments after the program name. Options take their value as
// the next argument or after "=" (--max=128).
Result<CommandLine> parseCommandLine(const std::vector<std::string>& args);

// The --help text: every option, the start-up line, the registration file,
// the serial protocol as the sim plays it and every control command.
std::string helpText();

}  // namespace rv::sim
