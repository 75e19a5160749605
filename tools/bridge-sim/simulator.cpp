/*
 * Runs the virtual bridge as a single poll loop. A signalfd ends it, inotify on the
 * pseudo-terminal reports the host's opens and closes, and two timerfds pace input and end boots.
 * The master side carries bytes both ways, and the control server carries test commands. Bytes
 * read from the master wait in received_ until pacer_ releases them to firmware_, whose replies
 * queue in replies_ until the master takes them. A Simulator is built through create, which runs
 * setUp; run then loops until a stop signal, quit or a poll failure.
 */
#include "simulator.h"

#include <signal.h>
#include <sys/inotify.h>
#include <sys/signalfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "json_text.h"
#include "sim_json.h"
#include "sim_paths.h"

namespace rv::sim {

namespace {

constexpr std::string_view kReadyLine = "Ravelle DMX bridge ready";
// Bytes per wake-up of the line-rate schedule: about a millisecond of line.
constexpr size_t kBytesPerWake = 12;

Error systemError(const std::string& what) { return Error{what + ": " + std::strerror(errno)}; }

// Splits on any run of whitespace, so "  drop   0.5 " gives "drop" and "0.5". The views point into
// line and are only valid while it is.
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    const size_t begin = i;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i > begin) out.push_back(line.substr(begin, i - begin));
  }
  return out;
}

// Reads until read stops returning data. On a timerfd this consumes the expiry count, so poll
// stops reporting it. It relies on fd being non-blocking, which both timers passed here are.
void drainFd(int fd) {
  char scratch[256];
  while (read(fd, scratch, sizeof scratch) > 0) {
  }
}

}  // namespace

Simulator::Simulator(const SimOptions& options)
    : options_(options), firmware_(options.maxChannel), random_(std::random_device{}()) {}

// If setUp fails, the half-built sim is destroyed here, and its destructor releases whatever setUp
// had already made.
Result<std::unique_ptr<Simulator>> Simulator::create(const SimOptions& options) {
  auto sim = std::make_unique<Simulator>(options);
  if (auto ready = sim->setUp(); !ready.ok()) return Error{ready.error()};
  return sim;
}

Result<bool> Simulator::setUp() {
  // Blocked before any file exists, so a signal can only end the loop, which
  // then cleans up.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGHUP);
  if (sigprocmask(SIG_BLOCK, &stopSignals, nullptr) != 0) return systemError("could not block signals");
  // Ignored so that writing to a control client that has gone away fails with EPIPE instead of
  // ending the process.
  signal(SIGPIPE, SIG_IGN);
  signals_.reset(signalfd(-1, &stopSignals, SFD_NONBLOCK | SFD_CLOEXEC));
  if (!signals_) return systemError("could not watch signals");
  inotify_.reset(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!inotify_) return systemError("could not watch the port");
  paceTimer_.reset(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC));
  bootTimer_.reset(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC));
  if (!paceTimer_ || !bootTimer_) return systemError("could not create a timer");

  const std::string portsDir = absolutePath(options_.portsDir.empty() ? defaultPortsDir() : options_.portsDir);
  options_.portsDir = portsDir;
  const bool defaultControl = options_.controlPath.empty();
  // The folder is needed when a registration file goes into it, or when the default control socket
  // goes into its parent, which ensurePortsDir creates along with it.
  if (options_.registerPort || defaultControl) {
    if (auto made = ensurePortsDir(portsDir); !made.ok()) return Error{made.error()};
  }
  const int pid = static_cast<int>(getpid());
  const std::string control =
      defaultControl ? defaultControlPath(portsDir, pid) : absolutePath(options_.controlPath);
  auto server = ControlServer::listen(control);
  if (!server.ok()) return Error{server.error()};
  control_ = std::move(server.value());
  if (options_.registerPort) registration_ = std::make_unique<RegistrationFile>(registrationPath(portsDir, pid));
  return plug();
}

Simulator::~Simulator() {
  // The registration goes first: a host that lists ports never finds one
  // whose device is already gone.
  registration_.reset();
  port_.reset();
  control_.reset();
}

std::string Simulator::startupLine() const {
  std::optional<std::string> registration;
  if (registration_) registration = registration_->path();
  return startupJson(port_ ? port_->path() : std::string(), control_->path(), registration);
}

Result<bool> Simulator::plug() {
  auto port = PtyPort::create(inotify_.get());
  if (!port.ok()) return Error{port.error()};
  port_ = std::move(port.value());
  if (registration_) {
    const PortInfo info{port_->path(), options_.vendorId, options_.productId, options_.name};
    if (auto written = registration_->write(info); !written.ok()) return Error{written.error()};
  }
  return true;
}

// Does nothing when already unplugged. Drop, corrupt, stall and silent are left as they are, so
// they carry over to the next plug.
void Simulator::unplug() {
  if (!port_) return;
  if (registration_) registration_->remove();
  port_.reset();
  hostOpens_ = 0;
  received_.clear();
  replies_.clear();
  pacer_.idle();
  armTimer(bootTimer_.get(), std::nullopt);
  bootEnds_.reset();
  firmware_.powerOff();
}

void Simulator::run() {
  std::vector<pollfd> fds;
  while (!quit_) {
    fds.clear();
    fds.push_back(pollfd{signals_.get(), POLLIN, 0});
    fds.push_back(pollfd{inotify_.get(), POLLIN, 0});
    fds.push_back(pollfd{paceTimer_.get(), POLLIN, 0});
    fds.push_back(pollfd{bootTimer_.get(), POLLIN, 0});
    short portEvents = 0;
    // Input is read only while the backlog has room, and POLLOUT is requested only when replies
    // are waiting, so poll does not spin.
    if (port_ && received_.size() < kMaxBacklog) portEvents |= POLLIN;
    if (port_ && !replies_.empty()) portEvents |= POLLOUT;
    // When unplugged the fd is -1, which poll skips. This keeps the fixed positions 0 to 4 ahead
    // of the control server's fds.
    fds.push_back(pollfd{port_ ? port_->masterFd() : -1, portEvents, 0});
    constexpr size_t kControlFirst = 5;
    control_->addPollFds(fds);

    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents & POLLIN) return;  // SIGTERM, SIGINT or SIGHUP
    const MonoTime now = MonoClock::now();
    // Opens first: bytes a new user wrote must never be taken as the old
    // session's.
    handleOpenEvents(now);
    if (fds[3].revents & POLLIN) drainFd(bootTimer_.get());
    // By the clock, not the timer's wake-up: an open handled just above may
    // have started a new boot.
    if (bootEnds_ && now >= *bootEnds_) finishBoot();
    if (fds[2].revents & POLLIN) drainFd(paceTimer_.get());
    takeDueBytes(now);
    fillReceiveBuffer(now);
    writeReplies();
    // While control commands run, publish holds watch events in heldEvents_; they are broadcast
    // after service returns, in the order they arose.
    inCommands_ = true;
    control_->service(fds.data() + kControlFirst, fds.size() - kControlFirst,
                      [this](ControlServer::ClientId client, std::string_view line) {
                        return handleCommand(client, line);
                      });
    inCommands_ = false;
    for (const std::string& event : heldEvents_) control_->broadcastToWatchers(event);
    heldEvents_.clear();
    schedulePacing();
  }
  // Reached only when quit_ ends the loop; a stop signal or a poll failure returns without
  // flushing.
  control_->flush(std::chrono::milliseconds(500));
}

void Simulator::handleOpenEvents(MonoTime now) {
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t n = read(inotify_.get(), buffer, sizeof buffer);
    if (n <= 0) return;
    // Events vary in length: each is the fixed header plus len bytes of name, so offset steps past
    // both.
    for (ssize_t offset = 0; offset < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
      offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if (!port_ || event->wd != port_->watch()) continue;  // a port already unplugged
      // Every open boots the board again, even while another user still has it open. hostOpens_
      // counts overlapping opens, so replies are cleared only when the last one closes.
      if (event->mask & IN_OPEN) {
        ++opens_;
        ++hostOpens_;
        hostOpened(now);
      }
      if (event->mask & IN_CLOSE) {
        hostOpens_ = hostOpens_ > 0 ? hostOpens_ - 1 : 0;
        if (hostOpens_ == 0) {
          // Nobody reads them now; the next user must not find them. What
          // the user wrote before closing still reaches the board.
          replies_.clear();
          port_->discardUnreadReplies();
        }
      }
    }
  }
}

void Simulator::hostOpened(MonoTime now) {
  // The board resets: what is on its way either way is lost.
  port_->discardUnreadReplies();
  port_->discardUntakenInput();
  received_.clear();
  replies_.clear();
  pacer_.idle();
  startBoot(now);
}

// With --boot-ms 0, bootEnds_ equals now, so run's clock check right after handleOpenEvents
// finishes the boot in the same pass, without waiting for the timer.
void Simulator::startBoot(MonoTime now) {
  publish(firmware_.boot(toMillis(now)));
  bootEnds_ = now + std::chrono::milliseconds(options_.bootMs);
  armTimer(bootTimer_.get(), bootEnds_);
}

void Simulator::finishBoot() {
  bootEnds_.reset();
  if (!port_ || !firmware_.booting()) return;
  firmware_.finishBoot();
  sendLine(kReadyLine);
}

void Simulator::takeDueBytes(MonoTime now) {
  if (stalled_ || received_.empty()) return;
  // Every byte taken counts in bytes_, even when dropped. Dropping is decided first, so a dropped
  // byte is never also corrupted. Corruption flips one of the eight bits; for example, bit 3 turns
  // 0x41 into 0x49.
  const size_t due = pacer_.due(now, received_.size());
  const double nowMs = toMillis(now);
  std::uniform_real_distribution<double> chance(0.0, 1.0);
  for (size_t i = 0; i < due; ++i) {
    uint8_t byte = received_.front();
    received_.pop_front();
    ++bytes_;
    if (drop_ > 0 && chance(random_) < drop_) continue;
    if (corrupt_ > 0 && chance(random_) < corrupt_) byte ^= static_cast<uint8_t>(1u << (random_() % 8));
    auto outcome = firmware_.receive(byte, nowMs);
    if (!outcome) continue;
    sendLine(outcome->reply);
    if (outcome->applied) publish(*outcome->applied);
  }
  // Going idle once the backlog is empty keeps quiet time from becoming credit for a later burst.
  pacer_.take(due);
  if (received_.empty()) pacer_.idle();
}

void Simulator::fillReceiveBuffer(MonoTime now) {
  if (!port_) return;
  bool portEmpty = false;
  uint8_t buffer[4096];
  while (received_.size() < kMaxBacklog) {
    const ssize_t n = read(port_->masterFd(), buffer, std::min(sizeof buffer, kMaxBacklog - received_.size()));
    if (n > 0) {
      received_.insert(received_.end(), buffer, buffer + n);
      if (!stalled_) pacer_.arrived(now);
      // At once, not after the pty is empty: a writer on the other core
      // keeps it from ever being empty.
      if (received_.size() >= kReceiveBuffer) port_->setAcceptingInput(false);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // Only EAGAIN counts as drained; an end of file or any other error stops reading without
    // releasing the hold.
    portEmpty = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    break;
  }
  // Hold the host's writes while the buffer is full; let them through again
  // once it has drained to half, so the hold does not flap on every byte.
  if (portEmpty && received_.size() <= kReceiveBuffer / 2) {
    port_->setAcceptingInput(true);
  }
}

void Simulator::sendLine(std::string_view line) {
  // A silent board, or nobody listening: the reply is lost, as on a real
  // port that is closed.
  if (silent_ || !port_ || hostOpens_ == 0 || line.empty()) return;
  // A line that would push the queue past kMaxPendingReplies is dropped whole, never cut short.
  if (replies_.size() + line.size() + 1 > kMaxPendingReplies) return;
  replies_.append(line);
  replies_ += '\n';
  writeReplies();
}

void Simulator::writeReplies() {
  // A partial write removes only what was written. EAGAIN leaves the rest for a later POLLOUT, and
  // any other failure or a zero-length write discards the whole queue.
  while (port_ && !replies_.empty()) {
    const ssize_t n = write(port_->masterFd(), replies_.data(), replies_.size());
    if (n > 0) {
      replies_.erase(0, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    replies_.clear();
  }
}

void Simulator::schedulePacing() {
  if (stalled_ || received_.empty() || !pacer_.busy()) {
    armTimer(paceTimer_.get(), std::nullopt);
    return;
  }
  // Wakes when up to kBytesPerWake more bytes are due, so a long backlog is fed in small steps
  // rather than with one timer per byte.
  armTimer(paceTimer_.get(), pacer_.whenDelivered(std::min(received_.size(), kBytesPerWake)));
}

// A zero itimerspec disarms a timerfd, so nullopt stops the timer. An absolute time that converts
// to exactly zero is nudged to one nanosecond, so it still fires at once instead of disarming.
void Simulator::armTimer(int fd, std::optional<MonoTime> at) {
  itimerspec when{};
  if (at) {
    when.it_value = toTimespec(*at);
    if (when.it_value.tv_sec == 0 && when.it_value.tv_nsec == 0) when.it_value.tv_nsec = 1;
  }
  timerfd_settime(fd, at ? TFD_TIMER_ABSTIME : 0, &when, nullptr);
}

void Simulator::publish(const AppliedCommand& applied) {
  if (inCommands_) {
    heldEvents_.push_back(watchEventJson(applied));
  } else {
    control_->broadcastToWatchers(watchEventJson(applied));
  }
}

// Each command must have exactly its expected number of words, so "state now" is an unknown
// command. An empty or blank line returns an empty reply.
std::string Simulator::handleCommand(ControlServer::ClientId client, std::string_view line) {
  const auto args = words(line);
  if (args.empty()) return {};
  const std::string_view command = args[0];
  const auto argument = [&]() -> std::string_view { return args.size() == 2 ? args[1] : std::string_view(); };
  if (command == "state" && args.size() == 1) {
    SimStatus status;
    status.plugged = port_ != nullptr;
    status.open = hostOpens_ > 0;
    if (port_) status.path = port_->path();
    status.stalled = stalled_;
    status.silent = silent_;
    status.drop = drop_;
    status.corrupt = corrupt_;
    status.bytes = bytes_;
    status.opens = opens_;
    return stateJson(status, firmware_);
  }
  if (command == "unplug" && args.size() == 1) {
    unplug();
    return okJson();
  }
  if (command == "replug" && args.size() == 1) {
    unplug();
    if (auto plugged = plug(); !plugged.ok()) return errorJson(plugged.error());
    return "{\"ok\":true,\"path\":" + jsonString(port_->path()) + "}";
  }
  if (command == "reboot" && args.size() == 1) {
    if (!port_) return errorJson("unplugged");
    // Clears untaken input but leaves queued replies and the pseudo-terminal's own buffers as they
    // are.
    received_.clear();
    pacer_.idle();
    startBoot(MonoClock::now());
    return okJson();
  }
  if (command == "drop") return setFraction(drop_, argument());
  if (command == "corrupt") return setFraction(corrupt_, argument());
  if (command == "stall") {
    // Parsed into a copy so that setStalled still sees the old value and can reset the pacer on a
    // real change.
    bool stalled = stalled_;
    std::string reply = setSwitch(stalled, argument());
    setStalled(stalled);
    return reply;
  }
  if (command == "silent") return setSwitch(silent_, argument());
  if (command == "watch" && args.size() == 1) {
    control_->setWatching(client);
    return okJson();
  }
  if (command == "quit" && args.size() == 1) {
    quit_ = true;
    return okJson();
  }
  return errorJson("unknown command");
}

// The whole text must parse: "0.5" and "1e-1" are accepted, but "0.5x" and "2" are not. NaN fails
// the range test because every comparison with it is false.
std::string Simulator::setFraction(double& target, std::string_view argument) {
  const std::string text(argument);
  char* end = nullptr;
  const double value = text.empty() ? NAN : std::strtod(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size() || !(value >= 0.0 && value <= 1.0)) {
    return errorJson("expected a fraction from 0 to 1");
  }
  target = value;
  return okJson();
}

std::string Simulator::setSwitch(bool& target, std::string_view argument) {
  if (argument == "on") {
    target = true;
  } else if (argument == "off") {
    target = false;
  } else {
    return errorJson("expected on or off");
  }
  return okJson();
}

void Simulator::setStalled(bool stalled) {
  if (stalled == stalled_) return;
  stalled_ = stalled;
  // A stalled board builds up no credit: when it resumes, bytes flow at
  // the line rate from that moment.
  pacer_.idle();
  if (!stalled_ && !received_.empty()) pacer_.arrived(MonoClock::now());
}

}  // namespace rv::sim
