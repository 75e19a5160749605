/*
 * Turns SIGTERM and SIGINT into quitRequested through a self-pipe. install makes the non-blocking
 * pipe once per process, points both signals at a handler that writes one byte, and watches the
 * read end on the window thread. That thread drains the pipe and emits. The destructor restores
 * default handling only when install got as far as the notifier.
 */
#include "platform/quit_signals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace rv::platform {

namespace {

// The self-pipe: the handler may only do async-signal-safe work, so it
// writes a byte and the window thread does the rest.
int pipeFds[2] = {-1, -1};

void onSignal(int) {
  // Saved and restored so the interrupted code sees errno unchanged.
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = write(pipeFds[1], &byte, 1);
  errno = saved;
}

}  // namespace

QuitSignals::~QuitSignals() {
  if (!notifier_) return;
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigaction(SIGTERM, &dfl, nullptr);
  sigaction(SIGINT, &dfl, nullptr);
}

bool QuitSignals::install() {
  if (notifier_) return true;
  if (pipeFds[0] < 0 && pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) return false;

  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  if (sigaction(SIGTERM, &action, nullptr) != 0 || sigaction(SIGINT, &action, nullptr) != 0) return false;

  notifier_ = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    char buf[64];
    while (read(pipeFds[0], buf, sizeof buf) > 0) {
    }
    emit quitRequested();
  });
  return true;
}

}  // namespace rv::platform
