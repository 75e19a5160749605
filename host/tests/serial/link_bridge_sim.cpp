/*
 * Launches the bridge simulator as a child process and drives it over a Unix-domain control
 * socket. start() makes a temporary folder, spawns the binary with its stdout on a pipe, and reads
 * one JSON start-up line naming the pty path and the control socket. It then opens one persistent
 * control connection, which command() uses: it sends a line and reads one JSON reply, keeping any
 * bytes past that reply in controlInput_ for the next call. watch() opens a second connection and
 * hands its event lines to a callback on its own thread. The destructor stops that thread, asks
 * the sim to quit, waits up to three seconds before killing it, and removes the folder.
 */
#include "serial/link_bridge_sim.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

// Declared so posix_spawn can hand the child this process's own environment.
extern char** environ;

namespace rv::testing {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Yields an empty object when the line is not valid JSON or not a JSON object, which callers treat
// like a missing reply.
QJsonObject parseObject(const std::string& line) {
  return QJsonDocument::fromJson(QByteArray(line.data(), static_cast<qsizetype>(line.size()))).object();
}

}  // namespace

// Returns the bytes up to the first line feed and keeps any bytes after it in `pending`, so every
// read on one descriptor must pass the same pending buffer. The timeout covers the whole call
// across several polls. It returns false on timeout, poll error, end of file or read error;
// `pending` then keeps whatever was read.
bool readLine(int fd, std::string& pending, std::string& line, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const auto feed = pending.find('\n');
    if (feed != std::string::npos) {
      line = pending.substr(0, feed);
      pending.erase(0, feed + 1);
      return true;
    }
    // The time left is recomputed on each pass, so a partial read does not restart the timeout.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    const int rc = ::poll(&p, 1, static_cast<int>(left.count()));
    // A signal interrupting poll is retried with the time that remains.
    if (rc < 0 && errno == EINTR) continue;
    if (rc <= 0) return false;
    char buffer[65536];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    pending.append(buffer, static_cast<std::size_t>(n));
  }
}

std::unique_ptr<BridgeSim> BridgeSim::start(const std::string& binary, const std::vector<std::string>& extraArgs,
                                            std::string& error, bool registered) {
  auto sim = std::make_unique<BridgeSim>();
  // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array rather than a
  // literal.
  char folder[] = "/tmp/ravelle-link-test-XXXXXX";
  if (!::mkdtemp(folder)) {
    error = std::string("mkdtemp: ") + std::strerror(errno);
    return nullptr;
  }
  sim->folder_ = folder;

  // The ports directory and the control socket both live inside the temporary folder, so the
  // destructor's remove_all takes them away too.
  std::vector<std::string> args = {binary, "--ports-dir", sim->folder_ + "/ports", "--control",
                                   sim->folder_ + "/control.sock"};
  if (!registered) args.push_back("--no-register");
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  std::vector<char*> argv;
  // argv points into the strings held by args, so args must stay alive and unchanged until
  // posix_spawn returns.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int out[2];
  // O_CLOEXEC keeps both ends out of the child. The dup2 copy on stdout does not carry the flag,
  // so the child inherits only its write end.
  if (::pipe2(out, O_CLOEXEC) != 0) {
    error = std::string("pipe: ") + std::strerror(errno);
    return nullptr;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  // posix_spawn returns an error number instead of setting errno, which is why rc rather than
  // errno is passed to strerror below.
  const int rc = ::posix_spawn(&sim->pid_, binary.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (rc != 0) {
    ::close(out[0]);
    // Resetting pid_ keeps the destructor from waiting on a child that never started. The folder
    // is still removed when sim is destroyed.
    sim->pid_ = -1;
    error = "could not start " + binary + ": " + std::strerror(rc);
    return nullptr;
  }

  std::string pending, line;
  // Only the first line is read. Any bytes after it in pending are dropped when the pipe is
  // closed.
  const bool gotLine = readLine(out[0], pending, line, 10s);
  ::close(out[0]);
  // Returning null destroys sim while the child is running. With no control connection open, the
  // destructor waits up to three seconds and then kills it.
  if (!gotLine) {
    error = "the bridge sim printed no start-up line";
    return nullptr;
  }
  // Both the "path" and "control" keys must hold non-empty strings, or start-up counts as failed.
  const QJsonObject started = parseObject(line);
  sim->path_ = started.value("path").toString().toStdString();
  sim->control_ = started.value("control").toString().toStdString();
  if (sim->path_.empty() || sim->control_.empty()) {
    error = "unexpected start-up line: " + line;
    return nullptr;
  }
  sim->controlFd_ = connectControl(sim->control_);
  if (sim->controlFd_ < 0) {
    error = "could not connect to " + sim->control_ + ": " + std::strerror(errno);
    return nullptr;
  }
  return sim;
}

// Returns a connected socket descriptor, or -1 with errno describing the failure.
int BridgeSim::connectControl(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A path too long for sun_path is truncated. Because the address is zero-initialised, the last
  // byte stays a terminator.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // errno is saved across close because start() reports strerror(errno) after a failed connect.
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return -1;
  }
  return fd;
}

BridgeSim::~BridgeSim() {
  // The watcher thread is joined first, so it never runs while the rest of the object is being
  // torn down.
  stopWatching();
  if (controlFd_ >= 0) {
    // The quit reply is awaited for up to five seconds before the socket is closed.
    command("quit");
    ::close(controlFd_);
  }
  if (pid_ > 0) {
    const auto deadline = Clock::now() + 3s;
    int status = 0;
    // Polls with WNOHANG every 10 ms. After three seconds it sends SIGKILL and then waits without
    // WNOHANG, so the child is always reaped.
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (Clock::now() >= deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(10ms);
    }
  }
  if (!folder_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
}

QJsonObject BridgeSim::command(const std::string& line) {
  const std::string text = line + "\n";
  // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE. A short or failed send
  // returns an empty object.
  if (::send(controlFd_, text.data(), text.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(text.size())) return {};
  std::string reply;
  // controlInput_ is passed as pending so that bytes past this reply carry over to the next
  // command.
  if (!readLine(controlFd_, controlInput_, reply, 5s)) return {};
  return parseObject(reply);
}

std::vector<int> BridgeSim::universe() {
  std::vector<int> values;
  // A reply without a "universe" array, including an empty reply, yields an empty vector.
  for (const auto& v : state().value("universe").toArray()) values.push_back(v.toInt());
  return values;
}

bool BridgeSim::waitFor(const std::function<bool(const QJsonObject&)>& done, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    // done is checked before the deadline, so it runs at least once even with a zero timeout. Each
    // pass costs one state round trip plus 20 ms.
    if (done(state())) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
}

bool BridgeSim::watch(std::function<void(const AppliedCommand&)> onCommand) {
  watchFd_ = connectControl(control_);
  if (watchFd_ < 0) return false;
  const std::string request = "watch\n";
  if (::send(watchFd_, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
    return false;
  }
  std::string pending, reply;
  // The watch request counts as accepted only when its reply carries "ok": true.
  if (!readLine(watchFd_, pending, reply, 5s) || !parseObject(reply).value("ok").toBool()) return false;
  // pending is captured by copy because event lines may already sit behind the reply in it. The
  // thread reads watchFd_ through this.
  watcher_ = std::thread([this, onCommand = std::move(onCommand), pending]() mutable {
    std::string line;
    for (;;) {
      // The 24-hour timeout means in practice the loop ends only when stopWatching shuts the
      // socket down and read returns 0, or when a read fails.
      if (!readLine(watchFd_, pending, line, 24h)) return;
      const QJsonObject event = parseObject(line);
      AppliedCommand applied;
      applied.t = event.value("t").toDouble();
      applied.cmd = event.value("cmd").toString().toStdString();
      applied.start = event.value("start").toInt();
      for (const auto& v : event.value("values").toArray()) applied.values.push_back(v.toInt());
      onCommand(applied);
    }
  });
  return true;
}

void BridgeSim::stopWatching() {
  if (watchFd_ < 0) return;
  ::shutdown(watchFd_, SHUT_RDWR);  // the watcher's read ends
  // Joining before close keeps the thread from reading a descriptor that has been closed and
  // possibly reused.
  if (watcher_.joinable()) watcher_.join();
  ::close(watchFd_);
  // Resetting to -1 makes a second call, for instance from the destructor after an explicit
  // stopWatching, return at once.
  watchFd_ = -1;
}

}  // namespace rv::testing
