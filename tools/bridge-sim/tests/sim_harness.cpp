/*
 * Implements the helpers that drive the built sim. A child is spawned with posix_spawn and a pipe
 * on its stdout (and on stderr for runSimToExit). Its first JSON line gives the port and control
 * paths, the control socket is spoken line by line, and the port is opened as a raw non-blocking
 * terminal. Every wait turns a steady-clock deadline into the milliseconds left, so each poll is
 * bounded. SimSession builds its TempDir before the process and destroys it after, so the sim is
 * stopped before its folder is removed.
 */
#include "sim_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

// The parent's environment is copied from here into the child's.
extern char** environ;

namespace rv::sim::test {

namespace {

// Clamped to 0 so that a passed deadline makes poll return at once; a negative timeout would make
// it wait without end.
int millisLeft(TestClock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TestClock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// Reads one line from a pipe or socket into `buffer`, waiting up to `limit`.
std::optional<std::string> readLineFrom(int fd, std::string& buffer, std::chrono::milliseconds limit) {
  // `buffer` keeps any bytes past the returned line for the next call. From "OK\nOK\n", for
  // example, it returns "OK" and leaves "OK\n", which the next call returns without reading.
  const auto deadline = TestClock::now() + limit;
  for (;;) {
    if (const size_t nl = buffer.find('\n'); nl != std::string::npos) {
      std::string line = buffer.substr(0, nl);
      buffer.erase(0, nl + 1);
      return line;
    }
    pollfd p{fd, POLLIN, 0};
    // A timeout or poll error returns nothing, and any partial line stays in `buffer`.
    if (poll(&p, 1, millisLeft(deadline)) <= 0) return std::nullopt;
    char chunk[4096];
    const ssize_t n = read(fd, chunk, sizeof chunk);
    // A non-blocking descriptor can report readiness and then have nothing to read; it retries
    // until the deadline.
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    // A read of 0 means the other end closed.
    if (n <= 0) return std::nullopt;
    buffer.append(chunk, static_cast<size_t>(n));
  }
}

// A descriptor stays -1 when it was not set up; `err` is -1 unless stderr is captured.
struct Spawned {
  pid_t pid = -1;
  int out = -1;
  int err = -1;
};

Spawned spawnSim(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv, bool captureErr) {
  std::vector<std::string> argStore{simBinary()};
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into argStore, which must live until posix_spawn has returned.
  for (auto& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> envStore;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    const std::string key = entry.substr(0, entry.find('='));
    bool overridden = false;
    // An extra entry whose name matches a parent variable replaces it. With extras "FOO=1" and
    // "BAR", the parent's FOO and BAR are dropped and only FOO=1 is added.
    for (const auto& extra : extraEnv) overridden |= extra.substr(0, extra.find('=')) == key;
    if (!overridden) envStore.push_back(entry);
  }
  for (const auto& extra : extraEnv) {
    if (extra.find('=') != std::string::npos) envStore.push_back(extra);  // "NAME" alone unsets it
  }
  std::vector<char*> envp;
  for (auto& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);

  int outPipe[2];
  int errPipe[2] = {-1, -1};
  // Close-on-exec keeps the pipe ends out of the child; dup2 clears that flag on the target, so
  // the child still gets them as stdout and stderr.
  if (pipe2(outPipe, O_CLOEXEC) != 0) return {};
  if (captureErr && pipe2(errPipe, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
  if (captureErr) posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
  Spawned s;
  // On failure the read ends are still returned, and the caller closes them.
  if (posix_spawn(&s.pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) s.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(outPipe[1]);
  if (captureErr) ::close(errPipe[1]);
  s.out = outPipe[0];
  s.err = errPipe[0];
  return s;
}

// Polls with WNOHANG every 5 ms. A result of 0 means still running, and an error returns nothing;
// a status comes back raw, as waitpid gives it.
std::optional<int> waitPid(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = TestClock::now() + limit;
  for (;;) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return status;
    if (r < 0) return std::nullopt;
    if (TestClock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(5ms);
  }
}

}  // namespace

// The path comes from a macro set by the build.
std::string simBinary() { return BRIDGE_SIM_PATH; }

double nowMillis() {
  return std::chrono::duration<double, std::milli>(TestClock::now().time_since_epoch()).count();
}

// lstat counts a dangling symbolic link as existing.
bool fileExists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// `done` is checked before the deadline, so a condition that already holds returns at once even
// with a zero limit.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = TestClock::now() + limit;
  for (;;) {
    if (done()) return true;
    if (TestClock::now() >= deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
}

TempDir::TempDir() {
  char pattern[] = "/tmp/bridge-sim-test-XXXXXX";
  // mkdtemp fills in the X's in place; if it fails, path_ stays empty and the destructor removes
  // nothing.
  if (mkdtemp(pattern) != nullptr) path_ = pattern;
}

TempDir::~TempDir() {
  if (path_.empty()) return;
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of a destructor.
  std::filesystem::remove_all(path_, ec);
}

SimProcess::SimProcess(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv) {
  const Spawned s = spawnSim(args, extraEnv, false);
  pid_ = s.pid;
  if (pid_ < 0) {
    if (s.out >= 0) ::close(s.out);
    return;
  }
  std::string buffer;
  // The start-up line has 5 s to arrive. started_ becomes true only if that line is an object with
  // string "path" and "control"; "registration" is optional.
  const auto line = readLineFrom(s.out, buffer, 5s);
  ::close(s.out);
  if (!line) return;
  startupLine_ = *line;
  const auto json = JsonValue::parse(*line);
  if (!json || !json->isObject() || !(*json)["path"].isString() || !(*json)["control"].isString()) return;
  info_.path = (*json)["path"].asString();
  info_.control = (*json)["control"].asString();
  if ((*json)["registration"].isString()) info_.registration = (*json)["registration"].asString();
  started_ = true;
}

SimProcess::~SimProcess() {
  if (pid_ < 0 || reaped_) return;
  // If SIGTERM does not end the process within 3 s, it is killed and reaped.
  if (!stop(SIGTERM, 3s)) {
    kill(pid_, SIGKILL);
    waitPid(pid_, 3s);
  }
}

std::optional<int> SimProcess::waitExit(std::chrono::milliseconds limit) {
  if (pid_ < 0) return std::nullopt;
  const auto status = waitPid(pid_, limit);
  // Once reaped, the pid may belong to another process, so stop and the destructor no longer
  // signal it.
  if (status) reaped_ = true;
  return status;
}

std::optional<int> SimProcess::stop(int signal, std::chrono::milliseconds limit) {
  if (pid_ < 0 || reaped_) return std::nullopt;
  kill(pid_, signal);
  return waitExit(limit);
}

ExitResult runSimToExit(const std::vector<std::string>& args, std::chrono::milliseconds limit) {
  ExitResult result;
  const Spawned s = spawnSim(args, {}, true);
  if (s.pid < 0) return result;
  const auto deadline = TestClock::now() + limit;
  int fds[2] = {s.out, s.err};
  std::string* sinks[2] = {&result.out, &result.err};
  bool open[2] = {true, true};
  // Both pipes are drained together, so a child blocked on a full stderr cannot stall the stdout
  // read.
  while ((open[0] || open[1]) && TestClock::now() < deadline) {
    // poll ignores an entry whose descriptor is negative, so a closed pipe drops out.
    pollfd p[2] = {{open[0] ? fds[0] : -1, POLLIN, 0}, {open[1] ? fds[1] : -1, POLLIN, 0}};
    if (poll(p, 2, millisLeft(deadline)) <= 0) break;
    for (int i = 0; i < 2; ++i) {
      if (!p[i].revents) continue;
      char chunk[4096];
      const ssize_t n = read(fds[i], chunk, sizeof chunk);
      if (n > 0) sinks[i]->append(chunk, static_cast<size_t>(n));
      else open[i] = false;
    }
  }
  ::close(s.out);
  ::close(s.err);
  // Only the time left is given. If the child is still running it is killed, and status stays -1.
  if (const auto status = waitPid(s.pid, std::chrono::milliseconds(millisLeft(deadline)))) {
    result.status = *status;
  } else {
    kill(s.pid, SIGKILL);
    waitPid(s.pid, 3s);
  }
  return result;
}

SimSession::SimSession(const std::vector<std::string>& extraArgs) {
  // The defaults come first, so a later --boot-ms in extraArgs follows them on the command line.
  std::vector<std::string> args{"--ports-dir", portsDir(), "--boot-ms", "50"};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  sim_ = std::make_unique<SimProcess>(args);
  // Without a start-up line there is no control client, so ready() is false and control() must not
  // be called.
  if (sim_->started()) control_ = std::make_unique<ControlClient>(sim_->info().control);
}

JsonValue SimSession::state() {
  if (!control_) return {};
  auto reply = control_->command("state");
  return reply ? *reply : JsonValue();
}

ControlClient::ControlClient(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // sun_path needs room for the closing NUL, which memcpy copies with size plus one; a longer path
  // leaves fd_ at -1.
  if (path.size() >= sizeof addr.sun_path) return;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

ControlClient::~ControlClient() {
  if (fd_ >= 0) ::close(fd_);
}

bool ControlClient::send(std::string_view line) {
  std::string data(line);
  data += '\n';
  // MSG_NOSIGNAL turns a closed peer into a failed send rather than a SIGPIPE; a partial send also
  // counts as failure.
  return fd_ >= 0 && ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(data.size());
}

std::optional<std::string> ControlClient::readLine(std::chrono::milliseconds limit) {
  if (fd_ < 0) return std::nullopt;
  return readLineFrom(fd_, buffer_, limit);
}

std::optional<JsonValue> ControlClient::command(std::string_view line) {
  if (!send(line)) return std::nullopt;
  const auto reply = readLine();
  if (!reply) return std::nullopt;
  return JsonValue::parse(*reply);
}

HostPort::HostPort(const std::string& path) {
  // O_NOCTTY keeps the port from becoming the test's controlling terminal, and O_NONBLOCK makes
  // reads and writes return EAGAIN so the helpers can poll.
  fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) return;
  termios tio{};
  if (tcgetattr(fd_, &tio) == 0) {
    cfmakeraw(&tio);
    // Clears size, parity, two-stop-bit and hardware flow control, then sets 8-bit characters,
    // enables the receiver and ignores modem lines.
    tio.c_cflag = (tio.c_cflag & ~(CSIZE | PARENB | CSTOPB | CRTSCTS)) | CS8 | CREAD | CLOCAL;
    cfsetispeed(&tio, B115200);
    cfsetospeed(&tio, B115200);
    tcsetattr(fd_, TCSANOW, &tio);
  }
}

HostPort::~HostPort() { close(); }

void HostPort::close() {
  if (fd_ >= 0) ::close(fd_);
  // Resetting to -1 lets the destructor run after an explicit close without closing twice.
  fd_ = -1;
}

std::optional<std::string> HostPort::readLine(std::chrono::milliseconds limit) {
  if (fd_ < 0) return std::nullopt;
  return readLineFrom(fd_, buffer_, limit);
}

std::string HostPort::readFor(std::chrono::milliseconds limit) {
  const auto deadline = TestClock::now() + limit;
  // Starts from whatever readLine left buffered and empties buffer_, so those bytes are not
  // returned twice.
  std::string out = std::exchange(buffer_, {});
  while (fd_ >= 0) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, millisLeft(deadline)) <= 0) break;
    char chunk[4096];
    const ssize_t n = read(fd_, chunk, sizeof chunk);
    if (n > 0) out.append(chunk, static_cast<size_t>(n));
    else if (n == 0 || (errno != EAGAIN && errno != EINTR)) break;
  }
  return out;
}

// Partial writes advance through `data`, and on EAGAIN it waits for room with the time left. It is
// true only when every byte went out; a closed port with data left returns false.
bool HostPort::writeAll(std::string_view data, std::chrono::milliseconds limit) {
  const auto deadline = TestClock::now() + limit;
  while (!data.empty() && fd_ >= 0) {
    const ssize_t n = write(fd_, data.data(), data.size());
    if (n > 0) {
      data.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    pollfd p{fd_, POLLOUT, 0};
    if (poll(&p, 1, millisLeft(deadline)) <= 0) return false;
  }
  return data.empty();
}

}  // namespace rv::sim::test
