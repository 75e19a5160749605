/*
 * Runs a nonblocking Unix stream socket inside the caller's poll loop. addPollFds() appends the
 * listener and each client and records their ids in pollOrder_. service() maps poll results back
 * by id, runs complete lines through the handler, writes queued replies, accepts new connections
 * and erases dead clients. Clients are only flagged dead while loops walk clients_, so the vector
 * changes in removeDead() alone. service() must get the array addPollFds() filled, starting at the
 * listener's entry.
 */
#include "control_server.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "mono_time.h"

namespace rv::sim {

namespace {

Result<sockaddr_un> socketAddress(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // sun_path needs room for the terminating NUL, hence the >= and the reported limit of one byte
  // less.
  if (path.size() >= sizeof addr.sun_path) {
    return Error{"the control socket path is too long (at most " + std::to_string(sizeof addr.sun_path - 1) +
                 " bytes): " + path};
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return addr;
}

// Removes a socket left behind by a process that is gone.
Result<bool> clearStaleSocket(const std::string& path, const sockaddr_un& addr) {
  struct stat st {};
  // Any lstat failure is taken as nothing being there, leaving a real problem for bind to report.
  if (lstat(path.c_str(), &st) != 0) return true;
  if (!S_ISSOCK(st.st_mode)) return Error{path + " exists and is not a socket"};
  UniqueFd probe(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  // A successful connect means a process still accepts on it; a refused or failed connect leaves
  // the file to be unlinked.
  if (probe && connect(probe.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
    return Error{path + " is in use by another process"};
  }
  ::unlink(path.c_str());
  return true;
}

}  // namespace

Result<std::unique_ptr<ControlServer>> ControlServer::listen(const std::string& path) {
  auto addr = socketAddress(path);
  if (!addr.ok()) return Error{addr.error()};
  if (auto cleared = clearStaleSocket(path, addr.value()); !cleared.ok()) return Error{cleared.error()};

  auto server = std::make_unique<ControlServer>();
  server->listener_.reset(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!server->listener_) return Error{std::string("could not create the control socket: ") + std::strerror(errno)};
  // Only this user may drive the sim.
  const mode_t oldMask = umask(0077);
  const int bound = bind(server->listener_.get(), reinterpret_cast<const sockaddr*>(&addr.value()), sizeof(sockaddr_un));
  // errno is saved right after bind because the calls that follow may change it.
  const int bindErrno = errno;
  umask(oldMask);
  if (bound != 0) return Error{"could not listen on " + path + ": " + std::strerror(bindErrno)};
  // path_ is set only after bind succeeded, so the destructor never unlinks a file this server did
  // not create.
  server->path_ = path;
  if (::listen(server->listener_.get(), 16) != 0) {
    return Error{"could not listen on " + path + ": " + std::strerror(errno)};
  }
  return server;
}

ControlServer::~ControlServer() {
  // Connections close before the listener, and the file is unlinked last.
  clients_.clear();
  listener_.reset();
  if (!path_.empty()) ::unlink(path_.c_str());
}

void ControlServer::addPollFds(std::vector<pollfd>& fds) {
  fds.push_back(pollfd{listener_.get(), POLLIN, 0});
  pollOrder_.clear();
  for (const auto& client : clients_) {
    // A client whose input ended is still polled for output and, since POLLHUP and POLLERR are
    // always reported, for hang-ups.
    short events = client->inputEnded ? 0 : POLLIN;
    if (!client->output.empty()) events |= POLLOUT;
    fds.push_back(pollfd{client->fd.get(), events, 0});
    // pollOrder_[k] holds the id at fds entry k+1, so service() finds clients by id.
    pollOrder_.push_back(client->id);
  }
}

void ControlServer::service(const pollfd* fds, size_t count, const LineHandler& onLine) {
  if (count == 0) return;
  // Entry 0 is the listener; the bound on pollOrder_ ignores entries the caller appended after
  // this server's.
  for (size_t i = 1; i < count && i - 1 < pollOrder_.size(); ++i) {
    const short revents = fds[i].revents;
    if (revents == 0) continue;
    const auto it = std::find_if(clients_.begin(), clients_.end(),
                                 [&](const auto& c) { return c->id == pollOrder_[i - 1]; });
    if (it == clients_.end()) continue;
    Client& client = **it;
    // Reading before marking dead lets commands that arrived with the hang-up still run.
    if (revents & (POLLIN | POLLHUP | POLLERR)) readFrom(client, onLine);
    // Hung up in both directions: its last commands ran, no reply can reach it.
    if (revents & (POLLHUP | POLLERR)) client.dead = true;
    if (!client.dead && (revents & POLLOUT)) writeTo(client);
  }
  // Accepting after the client loop keeps new clients, which have no entry in this poll array, out
  // of that loop.
  if (fds[0].revents & POLLIN) accept();
  removeDead();
}

void ControlServer::setWatching(ClientId id) {
  for (auto& client : clients_) {
    if (client->id == id) client->watching = true;
  }
}

void ControlServer::broadcastToWatchers(const std::string& line) {
  for (auto& client : clients_) {
    if (client->watching && !client->dead) queue(*client, line);
  }
}

void ControlServer::flush(std::chrono::milliseconds limit) {
  const MonoTime deadline = MonoClock::now() + limit;
  for (;;) {
    std::vector<pollfd> fds;
    for (auto& client : clients_) {
      if (!client->dead && !client->output.empty()) fds.push_back(pollfd{client->fd.get(), POLLOUT, 0});
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - MonoClock::now());
    if (fds.empty() || left.count() <= 0) return;
    // A timeout or poll error ends the flush; otherwise every pending client is tried, since
    // writeTo returns at once on EAGAIN.
    if (poll(fds.data(), fds.size(), static_cast<int>(left.count())) <= 0) return;
    for (auto& client : clients_) {
      if (!client->dead && !client->output.empty()) writeTo(*client);
    }
  }
}

void ControlServer::accept() {
  for (;;) {
    // The listener is nonblocking, so the loop drains the backlog and ends when accept4 fails,
    // normally with EAGAIN.
    UniqueFd fd(accept4(listener_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (!fd) return;
    // Over the limit, the accepted fd is destroyed as the loop continues, which closes it.
    if (clients_.size() >= kMaxClients) continue;  // closed at once
    auto client = std::make_unique<Client>();
    client->id = nextId_++;
    client->fd = std::move(fd);
    clients_.push_back(std::move(client));
  }
}

void ControlServer::readFrom(Client& client, const LineHandler& onLine) {
  char buffer[4096];
  bool ended = false;
  for (;;) {
    const ssize_t n = recv(client.fd.get(), buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      client.input.append(buffer, static_cast<size_t>(n));
      // Reading stops once input holds over 8192 bytes; the rest stays in the socket for the next
      // poll, and the checks below drop a client with an over-long line.
      if (client.input.size() > 2 * kMaxLineLength) break;  // handled below
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    // recv returns 0 at end of input, and any other error is treated the same way.
    ended = true;  // end of input, or an error on the connection
    break;
  }
  size_t begin = 0;
  for (;;) {
    const size_t end = client.input.find('\n', begin);
    if (end == std::string::npos) break;
    // A line over 4096 bytes drops the client at once, without running it or any later line in the
    // buffer.
    if (end - begin > kMaxLineLength) {
      client.dead = true;
      return;
    }
    queue(client, onLine(client.id, std::string_view(client.input).substr(begin, end - begin)));
    begin = end + 1;
  }
  client.input.erase(0, begin);
  // A partial line already over the limit can never become valid, so the client is dropped without
  // waiting for its line feed.
  if (client.input.size() > kMaxLineLength) {
    client.dead = true;
    return;
  }
  if (ended) {
    // A last command without its line feed still counts (printf 'state' | ...).
    if (!client.input.empty()) queue(client, onLine(client.id, client.input));
    client.input.clear();
    client.inputEnded = true;
    // A client that is not watching and has nothing to receive is done, and one with pending
    // replies is closed by writeTo() once they drain. watching is read after the handlers ran, so
    // a command in this batch that called setWatching keeps the connection.
    if (!client.watching && client.output.empty()) client.dead = true;
  }
  if (!client.dead && !client.output.empty()) writeTo(client);
}

void ControlServer::queue(Client& client, const std::string& line) {
  if (line.empty()) return;
  // Going past 1 MiB of unsent output marks the client dead instead of blocking or queueing part
  // of a line; an empty reply queues nothing, not even a line feed.
  if (client.output.size() + line.size() + 1 > kMaxPendingOutput) {
    client.dead = true;
    return;
  }
  client.output += line;
  client.output += '\n';
}

void ControlServer::writeTo(Client& client) {
  while (!client.output.empty()) {
    // MSG_NOSIGNAL turns a send to a closed peer into an EPIPE error instead of a SIGPIPE that
    // would end the process.
    const ssize_t n = send(client.fd.get(), client.output.data(), client.output.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      client.output.erase(0, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    // A zero-byte send or any other error ends the connection.
    client.dead = true;
    return;
  }
  // Once everything is sent, a client whose input ended is closed unless it is watching.
  if (client.inputEnded && !client.watching) client.dead = true;
}

void ControlServer::removeDead() {
  std::erase_if(clients_, [](const auto& client) { return client->dead; });
}

}  // namespace rv::sim
