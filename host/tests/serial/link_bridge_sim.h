#pragma once
// Runs the virtual bridge (ravelle-bridge-sim) for a test or a benchmark:
// starts it on its own pseudo-terminal, talks to its control socket, follows
// its stream of applied commands, and stops it again.

#include <QJsonObject>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace rv::testing {

// One command the bridge applied, from its watch stream.
struct AppliedCommand {
  double t = 0;  // CLOCK_MONOTONIC milliseconds (steady_clock)
  std::string cmd;
  int start = 0;
  std::vector<int> values;
};

class BridgeSim {
 public:
  // Starts the sim from `binary` in a fresh temporary folder, plus
  // `extraArgs`: with --no-register, or, when `registered`, registered in the
  // folder's ports/ (portsDir()) as the app would find it. Null with `error`
  // set when it did not come up.
  static std::unique_ptr<BridgeSim> start(const std::string& binary, const std::vector<std::string>& extraArgs,
                                          std::string& error, bool registered = false);
  BridgeSim() = default;  // not running; start() makes a running one
  ~BridgeSim();  // asks it to quit, then makes sure it has
  BridgeSim(const BridgeSim&) = delete;
  BridgeSim& operator=(const BridgeSim&) = delete;

  const std::string& path() const { return path_; }  // the pty the host opens
  std::string portsDir() const { return folder_ + "/ports"; }

  // One control command; its JSON reply (empty when the sim did not answer).
  QJsonObject command(const std::string& line);
  QJsonObject state() { return command("state"); }
  // The 512 channel values the bridge holds (index 0 is channel 1).
  std::vector<int> universe();

  // Polls the state until `done(state)` or the timeout; returns whether it
  // came true.
  bool waitFor(const std::function<bool(const QJsonObject&)>& done, std::chrono::milliseconds timeout);

  // Follows the stream of applied commands on its own connection, handing
  // each to `onCommand` on a thread of its own until `stopWatching`.
  bool watch(std::function<void(const AppliedCommand&)> onCommand);
  void stopWatching();

 private:
  static int connectControl(const std::string& path);

  pid_t pid_ = -1;
  std::string folder_;
  std::string path_;
  std::string control_;
  int controlFd_ = -1;
  std::string controlInput_;
  int watchFd_ = -1;
  std::thread watcher_;
};

// Reads one line from `fd` (buffered in `pending`) within the timeout.
bool readLine(int fd, std::string& pending, std::string& line, std::chrono::milliseconds timeout);

}  // namespace rv::testing
