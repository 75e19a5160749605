#pragma once
// The host's open serial ports (the `Serial` managed state): opening and
// closing them, each port's reader thread that passes what the bridge says
// to the page, the page's lines handed to the port's link, and the one
// report of a port that died.
//
// Locks: the map's mutex here and each port's LinkState mutex; no path holds
// both. Whoever sets a port's stop flag first (a close or a failure) owns its
// shutdown, so a failure is reported once and never after a close.

#include "serial/link_model.h"
#include "serial/link_thread.h"
#include "platform/serial_handle.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace rv {

class EventBus;

// Reads one open port until its stop flag is set or the port fails.
class ReaderThread {
 public:
  using OnBytes = std::function<void(const char* data, std::size_t size)>;
  // Called on the reader thread, at most once, for a read error found while
  // the stop flag was clear.
  using OnFailure = std::function<void(std::string reason)>;

  static constexpr std::size_t kBufferSize = 1024;

  // Null with `error` set when the system refused a thread.
  static std::unique_ptr<ReaderThread> start(std::shared_ptr<LinkState> state, platform::SerialHandle reader,
                                             OnBytes onBytes, OnFailure onFailure, std::string& error);

  // Sets the stop flag and waits for the thread, which notices within one
  // read timeout.
  ~ReaderThread();

  ReaderThread(const ReaderThread&) = delete;
  ReaderThread& operator=(const ReaderThread&) = delete;

 private:
  // Only start() makes one.
  class Key {
    friend class ReaderThread;
    Key() = default;
  };

 public:
  explicit ReaderThread(Key) {}

 private:
  std::shared_ptr<LinkState> state_;
  std::thread thread_;
};

class Serial {
 public:
  explicit Serial(EventBus& events);
  // Closes every port still open.
  ~Serial();
  Serial(const Serial&) = delete;
  Serial& operator=(const Serial&) = delete;

  // serial_open: empty on success, else the text for the page. `owner` is
  // the window whose page opened the port (closeOwnedBy); `asked` the call's
  // number (nextCallNumber), 0 when not known.
  QString open(const QString& path, int baud, const QString& owner = {}, std::uint64_t asked = 0);

  // serial_close: silent; waits for the port's threads. Nothing happens for a
  // path that is not open.
  void close(const QString& path);

  // serial_lines: hands the body to the port's universe model; empty on
  // success, else path + " is not open". Never waits for the wire.
  QString takeLines(const QString& path, const QByteArray& body);

  // The page of window `owner` has gone or is being replaced: its ports
  // close silently, so the next page can open them again, and an open it
  // asked for that has not run yet is refused. Does not wait for the ports'
  // threads (they end within one read timeout).
  void closeOwnedBy(const QString& owner);

  // Every port closes silently and every thread is waited for.
  void closeAll();

  bool isOpen(const QString& path) const;

 private:
  struct OpenPort {
    std::shared_ptr<LinkState> state;
    QString owner;
    std::unique_ptr<LinkThread> link;
    std::unique_ptr<ReaderThread> reader;
  };
  using Ports = std::vector<std::unique_ptr<OpenPort>>;

  void reportFailure(const QString& path, const std::shared_ptr<LinkState>& state, const std::string& reason);
  // Joins the threads of ports whose shutdown was begun without waiting.
  void reapRetired();

  EventBus& events_;
  mutable std::mutex mutex_;
  std::map<QString, std::unique_ptr<OpenPort>> ports_;  // guarded by mutex_
  Ports retired_;                                       // guarded by mutex_
  // Per window, the call number taken when its page was last replaced.
  std::map<QString, std::uint64_t> replacedAt_;         // guarded by mutex_
};

}  // namespace rv
