// SerialHandle on a pseudo-terminal: the settings it opens with, raw bytes
// both ways, its timeouts and how a vanished device shows.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "serial/link_pty.h"
#include "platform/serial_handle.h"

namespace rv::platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The handle is returned even when the open failed; the failure is recorded without ending the
// test, and the caller's later checks or writes then fail.
SerialHandle openOrFail(const std::string& path) {
  auto opened = SerialHandle::open(path, 115200);
  EXPECT_TRUE(opened.ok()) << opened.error;
  return std::move(opened.handle);
}

// Each byte value 0-255 appears once and in order, so any byte the port translates or strips shows
// up as a mismatch.
std::string allByteValues() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  return bytes;
}

// Reads from the handle until `count` bytes have come or a second passed.
std::string readHandle(SerialHandle& handle, std::size_t count) {
  std::string got;
  const auto deadline = Clock::now() + 1s;
  char buffer[1024];
  // A timed-out read adds zero bytes and the loop tries again until the deadline; only a failed
  // read ends the loop early.
  while (got.size() < count && Clock::now() < deadline) {
    const SerialIo io = handle.read(buffer, sizeof buffer);
    if (io.failed()) break;
    got.append(buffer, io.bytes);
  }
  return got;
}

TEST(LinkSerialHandle, OpensRaw8N1AtTheBaudRateWithoutFlowControl) {
  TestPty pty;
  ASSERT_TRUE(pty.ok());
  SerialHandle handle = openOrFail(pty.path());
  ASSERT_TRUE(handle.isOpen());

  // The settings are read through a second descriptor opened without blocking. Terminal attributes
  // belong to the terminal, not to the descriptor, so they show what the handle set.
  const int fd = ::open(pty.path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  termios tio{};
  ASSERT_EQ(::tcgetattr(fd, &tio), 0);
  ::close(fd);
  EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B115200));
  EXPECT_EQ(cfgetispeed(&tio), static_cast<speed_t>(B115200));
  EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL | INLCR | ISTRIP), 0u);
  EXPECT_EQ(tio.c_oflag & OPOST, 0u);
  EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
}

TEST(LinkSerialHandle, CarriesEveryByteValueUnchangedBothWays) {
  TestPty pty;
  ASSERT_TRUE(pty.ok());
  SerialHandle handle = openOrFail(pty.path());
  // The trailing mix of CR and LF catches newline translation, which ICRNL, INLCR or OPOST would
  // do.
  const std::string bytes = allByteValues() + "\r\n\n\r";

  const SerialIo written = handle.write(bytes);
  ASSERT_TRUE(written.done()) << written.error;
  EXPECT_EQ(written.bytes, bytes.size());
  EXPECT_EQ(pty.readMaster(bytes.size(), 1s), bytes);

  ASSERT_TRUE(pty.writeMaster(bytes));
  EXPECT_EQ(readHandle(handle, bytes.size()), bytes);
}

TEST(LinkSerialHandle, ReadsAndWritesGiveUpAfterTheTimeout) {
  TestPty pty;
  ASSERT_TRUE(pty.ok());
  SerialHandle handle = openOrFail(pty.path());

  char buffer[16];
  const auto before = Clock::now();
  EXPECT_TRUE(handle.read(buffer, sizeof buffer).timedOut());
  // The bound only shows that the read waited; it does not fix the timeout's exact length.
  EXPECT_GE(Clock::now() - before, 40ms) << "a read with nothing to read waits for its timeout";

  // Nobody reads the far end: the terminal's buffer fills and writes time out
  // rather than block or fail.
  const std::string chunk(4096, 'x');
  SerialIo io;
  std::size_t total = 0;
  // The loop is capped at 1000 chunks of 4096 bytes, 4 096 000 bytes in all, so a terminal that
  // never fills ends the loop and the expectation below fails instead of hanging.
  for (int i = 0; i < 1000 && !io.timedOut(); ++i) {
    io = handle.write(chunk);
    ASSERT_FALSE(io.failed()) << io.error;
    total += io.bytes;
  }
  EXPECT_TRUE(io.timedOut());
  // Once the far end reads, there is room again.
  EXPECT_EQ(pty.readMaster(total, 2s).size(), total);
  EXPECT_TRUE(handle.write("more").done());
}

TEST(LinkSerialHandle, AVanishedDeviceIsAnErrorWithTheSystemsText) {
  TestPty pty;
  ASSERT_TRUE(pty.ok());
  SerialHandle handle = openOrFail(pty.path());
  // Closing the master side is a hangup for the slave; from then on reads and writes fail with
  // EIO, whose system text is checked.
  pty.closeMaster();

  char buffer[16];
  const SerialIo read = handle.read(buffer, sizeof buffer);
  EXPECT_TRUE(read.failed());
  EXPECT_EQ(read.error, "Input/output error");
  const SerialIo written = handle.write("B1:5\n");
  EXPECT_TRUE(written.failed());
  EXPECT_EQ(written.error, "Input/output error");
}

TEST(LinkSerialHandle, OpeningFailuresGiveTheSystemsText) {
  TestPty pty;
  ASSERT_TRUE(pty.ok());
  // /dev/null opens but is not a terminal, so the terminal calls fail with ENOTTY's text. The last
  // row uses the working pseudo-terminal so that only the baud rate can fail.
  const std::vector<std::tuple<std::string, int, std::string>> cases = {
      {"/nonexistent/ttyUSB9", 115200, "No such file or directory"},
      {"/dev/null", 115200, "Inappropriate ioctl for device"},
      {pty.path(), 12345, "unsupported baud rate 12345"},
  };
  for (const auto& [path, baud, text] : cases) {
    SCOPED_TRACE(path);
    const auto opened = SerialHandle::open(path, baud);
    EXPECT_FALSE(opened.ok());
    EXPECT_FALSE(opened.handle.isOpen());
    EXPECT_EQ(opened.error, text);
  }
}

// What opening `path` gives a user with no rights to it. Root opens any
// device whatever its mode, so as root the open runs in a child process
// that has become the unprivileged user nobody; otherwise the port's mode
// alone refuses the user.
std::string refusedOpenError(const std::string& path) {
  if (::geteuid() != 0) {
    const auto opened = SerialHandle::open(path, 115200);
    // "<opened>" marks an open that should have failed, so the comparison in the test shows it
    // plainly.
    return opened.ok() ? "<opened>" : opened.error;
  }
  int out[2];
  if (::pipe(out) != 0) return "<no pipe>";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(out[0]);
    std::string text = "<could not become nobody>";
    // The supplementary groups and the group id are dropped before the user id, since once setuid
    // gives up root the process may no longer change its groups.
    if (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0) {
      const auto opened = SerialHandle::open(path, 115200);
      text = opened.ok() ? "<opened>" : opened.error;
    }
    // _exit ends the forked child without running the exit handlers and test teardown it inherited
    // from the parent.
    const ssize_t written = ::write(out[1], text.data(), text.size());
    ::_exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
  }
  ::close(out[1]);
  std::string text;
  char buffer[512];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return text;
}

TEST(LinkSerialHandle, APortTheUserMayNotOpenSaysHowToGetTheRight) {
  TestPty pty;
  ASSERT_TRUE(pty.ok());
  // Mode 0 takes every permission away from the port's device node.
  ASSERT_EQ(::chmod(pty.path().c_str(), 0), 0);
  EXPECT_EQ(refusedOpenError(pty.path()),
            "Permission denied: this user may not open " + pty.path() +
                ". To allow it, run \"sudo usermod -aG dialout $USER\" in a terminal, then log out and back in");
}

TEST(LinkSerialHandle, ASecondHandleReadsWhileTheFirstWrites) {
  TestPty pty;
  ASSERT_TRUE(pty.ok());
  SerialHandle writer = openOrFail(pty.path());
  // openReader gives a second handle on the same port, so one thread can block reading while the
  // other writes.
  auto opened = writer.openReader();
  ASSERT_TRUE(opened.ok()) << opened.error;
  SerialHandle reader = std::move(opened.handle);

  std::string got;
  // join orders the thread's assignment to got before the check below, so got needs no lock.
  std::thread readerThread([&] { got = readHandle(reader, 3); });
  ASSERT_TRUE(writer.write("?\n").done());
  EXPECT_EQ(pty.readMaster(2, 1s), "?\n");
  ASSERT_TRUE(pty.writeMaster("OK\n"));
  readerThread.join();
  EXPECT_EQ(got, "OK\n");

  // Each handle closes on its own; the port stays usable through the other.
  writer.close();
  EXPECT_FALSE(writer.isOpen());
  ASSERT_TRUE(pty.writeMaster("ID\n"));
  EXPECT_EQ(readHandle(reader, 3), "ID\n");
}

TEST(LinkSerialHandle, MovingHandsTheOpenPortOver) {
  TestPty pty;
  ASSERT_TRUE(pty.ok());
  SerialHandle first = openOrFail(pty.path());
  SerialHandle second = std::move(first);
  EXPECT_FALSE(first.isOpen());
  EXPECT_TRUE(second.isOpen());
  // The moved-from handle is closed, so its write fails and sends nothing; "xy" below confirms
  // this.
  EXPECT_TRUE(first.write("x").failed());
  EXPECT_TRUE(second.write("x").done());

  SerialHandle third;
  EXPECT_FALSE(third.isOpen());
  // Move assignment into a default-constructed handle takes the port over the same way the move
  // constructor does.
  third = std::move(second);
  EXPECT_TRUE(third.isOpen());
  EXPECT_TRUE(third.write("y").done());
  EXPECT_EQ(pty.readMaster(2, 1s), "xy");
}

}  // namespace
}  // namespace rv::platform
