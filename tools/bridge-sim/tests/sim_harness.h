#pragma once
// What the tests need to drive the built sim as its users do: the process
// with its start-up line, the control socket, and the port opened the way
// the app opens a serial port. Every wait has a limit, so no test can hang.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json_value.h"

namespace rv::sim::test {

using TestClock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A fresh folder under /tmp, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

struct SimInfo {
  std::string path;
  std::string control;
  std::optional<std::string> registration;
};

// The sim as a child process. Destroying it stops it (SIGTERM, then SIGKILL).
class SimProcess {
 public:
  explicit SimProcess(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {});
  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  // True once the start-up line has been read and understood.
  bool started() const { return started_; }
  const std::string& startupLine() const { return startupLine_; }
  const SimInfo& info() const { return info_; }
  pid_t pid() const { return pid_; }

  // Waits for the process to end; its wait status, or nothing after `limit`.
  std::optional<int> waitExit(std::chrono::milliseconds limit);
  // Sends `signal`, then waits as waitExit does.
  std::optional<int> stop(int signal, std::chrono::milliseconds limit = 3s);

 private:
  pid_t pid_ = -1;
  bool started_ = false;
  bool reaped_ = false;
  std::string startupLine_;
  SimInfo info_;
};

struct ExitResult {
  int status = -1;  // the wait status; -1 when it did not end in time (then killed)
  std::string out;
  std::string err;
};

// Runs the sim with `args` to its end (at most `limit`), capturing its output.
ExitResult runSimToExit(const std::vector<std::string>& args, std::chrono::milliseconds limit = 5s);

// A connection to the control socket.
class ControlClient {
 public:
  explicit ControlClient(const std::string& path);
  ~ControlClient();
  ControlClient(const ControlClient&) = delete;
  ControlClient& operator=(const ControlClient&) = delete;

  bool connected() const { return fd_ >= 0; }
  bool send(std::string_view line);
  std::optional<std::string> readLine(std::chrono::milliseconds limit = 3s);
  // Sends one command and parses its one-line reply.
  std::optional<JsonValue> command(std::string_view line);

 private:
  int fd_ = -1;
  std::string buffer_;
};

// The sim's port opened the way the app opens a serial port: O_NOCTTY,
// non-blocking, raw 8N1 at 115200.
class HostPort {
 public:
  explicit HostPort(const std::string& path);
  ~HostPort();
  HostPort(const HostPort&) = delete;
  HostPort& operator=(const HostPort&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // The next line without its line feed, or nothing after `limit`.
  std::optional<std::string> readLine(std::chrono::milliseconds limit = 2s);
  // Everything that arrives within `limit`.
  std::string readFor(std::chrono::milliseconds limit);
  // Writes all of `data`, waiting for room up to `limit` in all.
  bool writeAll(std::string_view data, std::chrono::milliseconds limit = 2s);
  void close();

 private:
  int fd_ = -1;
  std::string buffer_;
};

// A sim in a fresh folder (--ports-dir inside it, --boot-ms 50 unless the
// extra arguments say otherwise) with a control connection.
class SimSession {
 public:
  explicit SimSession(const std::vector<std::string>& extraArgs = {});

  bool ready() const { return sim_ && sim_->started() && control_ && control_->connected(); }
  SimProcess& process() { return *sim_; }
  ControlClient& control() { return *control_; }
  const SimInfo& info() const { return sim_->info(); }
  std::string portsDir() const { return dir_.path() + "/ports"; }
  const std::string& dir() const { return dir_.path(); }

  // The `state` reply; a null value when there was none.
  JsonValue state();
  int channel(int ch) { return static_cast<int>(state()["universe"][static_cast<size_t>(ch - 1)].asNumber()); }
  double count(const std::string& name) { return state()["counts"][name].asNumber(); }

 private:
  TempDir dir_;
  std::unique_ptr<SimProcess> sim_;
  std::unique_ptr<ControlClient> control_;
};

// Polls `done` every 10 ms until it holds or `limit` passes.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 3s);

// The path of the built sim.
std::string simBinary();

double nowMillis();
bool fileExists(const std::string& path);
std::string readFile(const std::string& path);

}  // namespace rv::sim::test
