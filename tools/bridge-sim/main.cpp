// ravelle-bridge-sim: a virtual bridge on a pseudo-terminal (see --help).

#include <cstdio>
#include <string>
#include <vector>

#include "sim_options.h"
#include "simulator.h"

// Exit status is 2 for a bad command line, 1 when the simulator cannot start, and 0 after help or
// once run() returns.
int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  auto commandLine = rv::sim::parseCommandLine(args);
  if (!commandLine.ok()) {
    std::fprintf(stderr, "ravelle-bridge-sim: %s\nTry 'ravelle-bridge-sim --help'.\n", commandLine.error().c_str());
    return 2;
  }
  if (commandLine.value().showHelp) {
    std::fputs(rv::sim::helpText().c_str(), stdout);
    return 0;
  }
  auto sim = rv::sim::Simulator::create(commandLine.value().options);
  if (!sim.ok()) {
    std::fprintf(stderr, "ravelle-bridge-sim: %s\n", sim.error().c_str());
    return 1;
  }
  // The startup line is flushed before run() so a parent reading stdout gets it while the loop
  // runs.
  std::printf("%s\n", sim.value()->startupLine().c_str());
  std::fflush(stdout);
  sim.value()->run();
  return 0;
}
