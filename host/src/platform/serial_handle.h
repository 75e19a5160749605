#pragma once
// One open serial port: 8 data bits, no parity, 1 stop bit, no flow control,
// raw bytes, and reads and writes that give up after 50 ms. Works on USB
// serial adapters and on pseudo-terminals alike. One implementation file per
// OS.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace rv::platform {

// What one read or write did.
struct SerialIo {
  enum class Status {
    Done,     // `bytes` were read or written (a write may be partial)
    Timeout,  // nothing moved within the timeout (or the call was interrupted)
    Error,    // the port failed; `error` is the system's text
  };
  Status status = Status::Timeout;
  std::size_t bytes = 0;
  std::string error;

  bool done() const { return status == Status::Done; }
  bool timedOut() const { return status == Status::Timeout; }
  bool failed() const { return status == Status::Error; }
};

struct SerialOpenResult;

class SerialHandle {
 public:
  static constexpr std::chrono::milliseconds kTimeout{50};

  // Opens `path` at `baud` (8N1, raw, no flow control). On failure the result
  // holds a closed handle and the system's text; a port the user has no
  // right to open also says how to get that right.
  static SerialOpenResult open(const std::string& path, int baud);

  SerialHandle() = default;  // closed
  SerialHandle(SerialHandle&& other) noexcept;
  SerialHandle& operator=(SerialHandle&& other) noexcept;
  SerialHandle(const SerialHandle&) = delete;
  SerialHandle& operator=(const SerialHandle&) = delete;
  ~SerialHandle();

  bool isOpen() const { return fd_ >= 0; }

  // A second handle to the same open port, so that one thread can read while
  // another writes. The port stays open until both are closed.
  SerialOpenResult openReader() const;

  // Waits up to the timeout for bytes, then reads at most `capacity` of them.
  // A port that has gone away (cable pulled, device closed) is an error.
  SerialIo read(char* buffer, std::size_t capacity);
  // Waits up to the timeout for room, then writes as much of `data` as fits.
  SerialIo write(std::string_view data);

  void close();

 private:
  explicit SerialHandle(int fd) : fd_(fd) {}
  int fd_ = -1;
};

struct SerialOpenResult {
  SerialHandle handle;  // closed when opening failed
  std::string error;    // the system's text when opening failed

  bool ok() const { return handle.isOpen(); }
};

}  // namespace rv::platform
