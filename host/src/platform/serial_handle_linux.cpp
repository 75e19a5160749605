#include "platform/serial_handle.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace rv::platform {

namespace {

std::string systemText(int error) { return std::error_code(error, std::system_category()).message(); }

SerialIo failure(int error) { return SerialIo{SerialIo::Status::Error, 0, systemText(error)}; }

// On a stock Debian or Ubuntu desktop a USB serial device belongs to the
// group dialout, and a user outside it is refused. The system's bare text
// leaves them stuck, so a refusal says what to do about it.
std::string openFailure(const std::string& path, int error) {
  if (error != EACCES && error != EPERM) return systemText(error);
  return systemText(error) + ": this user may not open " + path +
         ". To allow it, run \"sudo usermod -aG dialout $USER\" in a terminal, then log out and back in";
}

speed_t speedFor(int baud) {
  switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 500000: return B500000;
    case 576000: return B576000;
    case 921600: return B921600;
    case 1000000: return B1000000;
    case 2000000: return B2000000;
    default: return B0;
  }
}

// Waits for the port to be ready for `events`. Returns the poll events, 0 on
// a timeout, or -errno.
int waitFor(int fd, short events) {
  pollfd p{fd, events, 0};
  const int rc = ::poll(&p, 1, static_cast<int>(SerialHandle::kTimeout.count()));
  if (rc < 0) return errno == EINTR ? 0 : -errno;
  if (rc == 0) return 0;
  if (p.revents & POLLNVAL) return -EBADF;
  return p.revents;
}

bool retryable(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

}  // namespace

SerialOpenResult SerialHandle::open(const std::string& path, int baud) {
  const speed_t speed = speedFor(baud);
  if (speed == B0) return {SerialHandle(), "unsupported baud rate " + std::to_string(baud)};

  // Non-blocking, so that neither opening nor any later call can hang on the
  // modem lines; every wait goes through poll with its timeout.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {SerialHandle(), openFailure(path, errno)};
  SerialHandle handle(fd);

  termios tio{};
  if (::tcgetattr(fd, &tio) != 0) return {SerialHandle(), systemText(errno)};
  ::cfmakeraw(&tio);
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  if (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0 ||
      ::tcsetattr(fd, TCSANOW, &tio) != 0) {
    return {SerialHandle(), systemText(errno)};
  }
  return {std::move(handle), {}};
}

SerialHandle::SerialHandle(SerialHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

SerialHandle& SerialHandle::operator=(SerialHandle&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

SerialHandle::~SerialHandle() { close(); }

void SerialHandle::close() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

SerialOpenResult SerialHandle::openReader() const {
  if (fd_ < 0) return {SerialHandle(), systemText(EBADF)};
  const int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return {SerialHandle(), systemText(errno)};
  return {SerialHandle(fd), {}};
}

SerialIo SerialHandle::read(char* buffer, std::size_t capacity) {
  if (fd_ < 0) return failure(EBADF);
  const int ready = waitFor(fd_, POLLIN);
  if (ready < 0) return failure(-ready);
  if (ready == 0) return {};
  const ssize_t n = ::read(fd_, buffer, capacity);
  if (n > 0) return {SerialIo::Status::Done, static_cast<std::size_t>(n), {}};
  if (n < 0 && retryable(errno)) return {};
  // End of file on a terminal means it hung up: the device is gone (a USB
  // adapter pulled, a pseudo-terminal's other side closed).
  return failure(n < 0 ? errno : EIO);
}

SerialIo SerialHandle::write(std::string_view data) {
  if (fd_ < 0) return failure(EBADF);
  if (data.empty()) return {SerialIo::Status::Done, 0, {}};
  const int ready = waitFor(fd_, POLLOUT);
  if (ready < 0) return failure(-ready);
  if (ready == 0) return {};
  // On a hang-up poll reports an error without room; the write says which.
  const ssize_t n = ::write(fd_, data.data(), data.size());
  if (n >= 0) return {SerialIo::Status::Done, static_cast<std::size_t>(n), {}};
  if (retryable(errno)) return {};
  return failure(errno);
}

}  // namespace rv::platform
