#pragma once
// The bridge's end of a pseudo-terminal. The host opens the slave device as
// it would a USB serial port; every open and close of it is seen through
// inotify. The sim keeps one slave descriptor of its own ("keeper") so the
// master never reports a hang-up between the host's sessions, and uses it
// for flow control: stopping the slave's output makes the host's writes block
// exactly as a full USB serial buffer does.

#include <memory>
#include <string>

#include "result.h"
#include "unique_fd.h"

namespace rv::sim {

class PtyPort {
 public:
  // A fresh pseudo-terminal (raw, 8N1, 115200), its slave watched for opens
  // and closes on `inotifyFd`.
  static Result<std::unique_ptr<PtyPort>> create(int inotifyFd);

  PtyPort() = default;

  // Stops watching, then closes both ends: whoever has the slave open sees
  // a hang-up (reads end, writes fail with EIO), as when a cable is pulled.
  ~PtyPort();
  PtyPort(const PtyPort&) = delete;
  PtyPort& operator=(const PtyPort&) = delete;

  const std::string& path() const { return path_; }
  int masterFd() const { return master_.get(); }
  int watch() const { return watch_; }

  // Lets the host's writes through, or holds them (they block, poll shows no
  // POLLOUT). Only changes of state reach the kernel.
  void setAcceptingInput(bool accept);

  // Drops replies that the slave's user has not read, so the next user never
  // reads the previous session's lines.
  void discardUnreadReplies();
  // Drops bytes written to the slave that the sim has not taken yet.
  void discardUntakenInput();

 private:
  UniqueFd master_;
  UniqueFd keeper_;
  int inotifyFd_ = -1;
  int watch_ = -1;
  std::string path_;
  bool accepting_ = true;
};

}  // namespace rv::sim
