#pragma once
// The control socket: a Unix stream socket that takes one command per line
// and answers each with one JSON line. Connections that asked to watch also
// receive the stream of applied commands. Every buffer is bounded: a client
// that sends an over-long line or stops reading what it is sent is dropped.

#include <poll.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"
#include "unique_fd.h"

namespace rv::sim {

class ControlServer {
 public:
  using ClientId = uint64_t;
  // Given each complete command line; returns the JSON reply (no line feed).
  using LineHandler = std::function<std::string(ClientId, std::string_view)>;

  static constexpr size_t kMaxClients = 64;
  static constexpr size_t kMaxLineLength = 4096;
  static constexpr size_t kMaxPendingOutput = 1 << 20;

  // Listens on `path` (mode 0600). A stale socket left there by a process
  // that is gone is replaced; a live one or any other file is an error.
  static Result<std::unique_ptr<ControlServer>> listen(const std::string& path);

  // Closes every connection and removes the socket file.
  ~ControlServer();
  ControlServer(const ControlServer&) = delete;
  ControlServer& operator=(const ControlServer&) = delete;

  const std::string& path() const { return path_; }

  // Appends the listening socket and then every connection to `fds`.
  void addPollFds(std::vector<pollfd>& fds);
  // Handles what poll reported for the entries addPollFds appended.
  void service(const pollfd* fds, size_t count, const LineHandler& onLine);

  void setWatching(ClientId id);
  void broadcastToWatchers(const std::string& line);
  // Gives pending replies up to `limit` to reach their clients (used before exit).
  void flush(std::chrono::milliseconds limit);

  ControlServer() = default;

 private:
  struct Client {
    ClientId id = 0;
    UniqueFd fd;
    std::string input;
    std::string output;
    bool watching = false;
    bool inputEnded = false;
    bool dead = false;
  };

  void accept();
  void readFrom(Client& client, const LineHandler& onLine);
  void queue(Client& client, const std::string& line);
  void writeTo(Client& client);
  void removeDead();

  std::string path_;
  UniqueFd listener_;
  std::vector<std::unique_ptr<Client>> clients_;
  std::vector<ClientId> pollOrder_;
  ClientId nextId_ = 1;
};

}  // namespace rv::sim
