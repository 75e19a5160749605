#include "serial/serial_service.h"

#include "app/commands.h"
#include "app/events.h"

#include <QJsonArray>
#include <QJsonObject>

#include <system_error>
#include <utility>

#include "platform/timing.h"
#include "serial/link_trace.h"

namespace rv {

// --- The reader thread -------------------------------------------------------

std::unique_ptr<ReaderThread> ReaderThread::start(std::shared_ptr<LinkState> state, platform::SerialHandle reader,
                                                  OnBytes onBytes, OnFailure onFailure, std::string& error) {
  auto thread = std::make_unique<ReaderThread>(Key());
  thread->state_ = state;
  try {
    thread->thread_ = std::thread([state = std::move(state), port = std::move(reader), onBytes = std::move(onBytes),
                                   onFailure = std::move(onFailure)]() mutable {
      platform::setThreadName("serial-read");
      char buffer[kBufferSize];
      while (!state->stopRequested()) {
        const platform::SerialIo io = port.read(buffer, sizeof buffer);
        if (io.failed()) {
          if (!state->stopRequested()) onFailure(io.error);
          return;
        }
        // A timeout is the normal quiet line; zero bytes say nothing either.
        if (io.done() && io.bytes > 0) onBytes(buffer, io.bytes);
      }
    });
  } catch (const std::system_error& e) {
    error = e.code().message();
    return nullptr;
  }
  return thread;
}

ReaderThread::~ReaderThread() {
  if (!thread_.joinable()) return;
  state_->requestStop();
  thread_.join();
}

// --- The open ports ----------------------------------------------------------

Serial::Serial(EventBus& events) : events_(events) {}

Serial::~Serial() { closeAll(); }

QString Serial::open(const QString& path, int baud, const QString& owner, std::uint64_t asked) {
  reapRetired();
  // Declared before the lock so that a half-made port is taken down after
  // the map is released: its link thread may be waiting for the map to
  // report a failure.
  std::unique_ptr<OpenPort> abandoned;
  std::lock_guard lock(mutex_);

  // Asked for by a page that has been replaced since: nobody would own it.
  if (const auto it = replacedAt_.find(owner); asked != 0 && it != replacedAt_.end() && asked < it->second) {
    return QStringLiteral("the page that asked for %1 has gone").arg(path);
  }
  if (ports_.count(path) != 0) return path + QStringLiteral(" is already open");

  const std::string native = path.toStdString();
  platform::SerialOpenResult writer = platform::SerialHandle::open(native, baud);
  if (!writer.ok()) return QString::fromStdString(writer.error);
  platform::SerialOpenResult reader = writer.handle.openReader();
  if (!reader.ok()) return QString::fromStdString(reader.error);

  auto port = std::make_unique<OpenPort>();
  port->state = std::make_shared<LinkState>();
  port->owner = owner;
  std::weak_ptr<LinkState> weakState = port->state;

  LinkThreadStart link = LinkThread::start(port->state, std::move(writer.handle), baud,
                                           [this, path, weakState](std::string reason) {
                                             if (auto state = weakState.lock()) reportFailure(path, state, reason);
                                           });
  if (!link.thread) return QString::fromStdString(link.error);
  port->link = std::move(link.thread);

  std::string readerError;
  port->reader = ReaderThread::start(
      port->state, std::move(reader.handle),
      [this, path](const char* data, std::size_t size) {
        QJsonArray bytes;
        for (std::size_t i = 0; i < size; ++i) bytes.append(static_cast<int>(static_cast<unsigned char>(data[i])));
        events_.send(QStringLiteral("serial-rx"), QJsonObject{{QStringLiteral("path"), path},
                                                              {QStringLiteral("data"), bytes}});
      },
      [this, path, weakState](std::string reason) {
        if (auto state = weakState.lock()) reportFailure(path, state, reason);
      },
      readerError);
  if (!port->reader) {
    port->state->requestStop();
    abandoned = std::move(port);
    return QString::fromStdString(readerError);
  }

  ports_.emplace(path, std::move(port));
  return {};
}

void Serial::close(const QString& path) {
  std::unique_ptr<OpenPort> port;
  {
    std::lock_guard lock(mutex_);
    const auto it = ports_.find(path);
    if (it != ports_.end()) {
      port = std::move(it->second);
      ports_.erase(it);
    }
  }
  if (port) {
    // Both threads are told before either is waited for, so their last
    // attempts run out side by side.
    port->state->requestStop();
    port.reset();
  }
  reapRetired();
}

QString Serial::takeLines(const QString& path, const QByteArray& body) {
  std::shared_ptr<LinkState> state;
  {
    std::lock_guard lock(mutex_);
    const auto it = ports_.find(path);
    if (it == ports_.end()) return path + QStringLiteral(" is not open");
    state = it->second->state;
  }
  linktrace::linesTaken(static_cast<std::size_t>(body.size()));
  state->takeLines(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
  return {};
}

void Serial::closeOwnedBy(const QString& owner) {
  std::lock_guard lock(mutex_);
  replacedAt_[owner] = nextCallNumber();
  for (auto it = ports_.begin(); it != ports_.end();) {
    if (it->second->owner != owner) {
      ++it;
      continue;
    }
    it->second->state->requestStop();
    retired_.push_back(std::move(it->second));
    it = ports_.erase(it);
  }
}

void Serial::closeAll() {
  Ports closing;
  {
    std::lock_guard lock(mutex_);
    for (auto& [path, port] : ports_) closing.push_back(std::move(port));
    ports_.clear();
  }
  for (auto& port : closing) port->state->requestStop();
  closing.clear();
  reapRetired();
}

bool Serial::isOpen(const QString& path) const {
  std::lock_guard lock(mutex_);
  return ports_.count(path) != 0;
}

void Serial::reportFailure(const QString& path, const std::shared_ptr<LinkState>& state, const std::string& reason) {
  // The stop flag first: a close already under way, or the port's other
  // thread reporting the same death, has it set and nothing is sent.
  if (!state->requestStop()) return;
  bool removed = false;
  {
    std::lock_guard lock(mutex_);
    const auto it = ports_.find(path);
    // Only this port's own entry: the path may already be open again.
    if (it != ports_.end() && it->second->state == state) {
      // Its threads are joined later: this report runs on one of them and
      // must not wait for either.
      retired_.push_back(std::move(it->second));
      ports_.erase(it);
      removed = true;
    }
  }
  if (!removed) return;
  events_.send(QStringLiteral("serial-closed"), QJsonObject{{QStringLiteral("path"), path},
                                                            {QStringLiteral("reason"), QString::fromStdString(reason)}});
}

void Serial::reapRetired() {
  Ports done;
  {
    std::lock_guard lock(mutex_);
    done.swap(retired_);
  }
  // Destroying them joins their threads, outside the map's lock.
}

}  // namespace rv
