#include "pty_port.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <termios.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace rv::sim {

namespace {

Error systemError(const std::string& what) { return Error{what + ": " + std::strerror(errno)}; }

}  // namespace

Result<std::unique_ptr<PtyPort>> PtyPort::create(int inotifyFd) {
  auto port = std::make_unique<PtyPort>();
  port->master_.reset(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
  if (!port->master_) return systemError("could not create a pseudo-terminal");
  const int master = port->master_.get();
  if (grantpt(master) != 0 || unlockpt(master) != 0) return systemError("could not unlock the pseudo-terminal");
  char name[128];
  if (ptsname_r(master, name, sizeof name) != 0) return systemError("could not name the pseudo-terminal");
  port->path_ = name;

  // Termios calls on the master act on the slave's settings. Raw mode keeps
  // the line discipline from echoing, translating CR/LF or treating control
  // bytes as signals, in both directions, even for a user who never sets the
  // port up; 115200 is what such a user reads back.
  termios tio{};
  if (tcgetattr(master, &tio) != 0) return systemError("could not read the terminal settings");
  cfmakeraw(&tio);
  tio.c_cflag = (tio.c_cflag & ~(CSIZE | PARENB | CSTOPB | CRTSCTS)) | CS8 | CREAD | CLOCAL;
  cfsetispeed(&tio, B115200);
  cfsetospeed(&tio, B115200);
  if (tcsetattr(master, TCSANOW, &tio) != 0) return systemError("could not set the terminal raw");

  // Opened before the watch exists, so it is never counted as the host.
  port->keeper_.reset(open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
  if (!port->keeper_) return systemError(std::string("could not open ") + name);

  port->inotifyFd_ = inotifyFd;
  port->watch_ = inotify_add_watch(inotifyFd, name, IN_OPEN | IN_CLOSE);
  if (port->watch_ < 0) return systemError(std::string("could not watch ") + name);
  return port;
}

PtyPort::~PtyPort() {
  // The watch goes first so the keeper's close is not taken for the host's.
  if (watch_ >= 0) inotify_rm_watch(inotifyFd_, watch_);
  keeper_.reset();
  master_.reset();
}

void PtyPort::setAcceptingInput(bool accept) {
  if (accept == accepting_) return;
  if (tcflow(keeper_.get(), accept ? TCOON : TCOOFF) == 0) accepting_ = accept;
}

void PtyPort::discardUnreadReplies() { tcflush(keeper_.get(), TCIFLUSH); }

void PtyPort::discardUntakenInput() {
  // Bounded, so a writer that never pauses cannot hold the sim here.
  char scratch[4096];
  for (int i = 0; i < 64 && read(master_.get(), scratch, sizeof scratch) > 0; ++i) {
  }
}

}  // namespace rv::sim
