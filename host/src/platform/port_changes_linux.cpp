#include "platform/port_changes.h"

#include "platform/uevent_linux.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <utility>
#include <linux/netlink.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace rv::platform {

namespace {

// devtmpfs makes and removes the nodes of USB serial adapters in /dev; udev
// adds their stable names in /dev/serial/by-id (a folder that exists only
// while such an adapter is plugged in); pseudo-terminals come and go in
// /dev/pts.
struct DeviceFolder {
  const char* path;
  bool systemPorts;
};
const DeviceFolder kDeviceFolders[] = {{"/dev", true}, {"/dev/pts", false}, {"/dev/serial/by-id", true}};

constexpr uint32_t kEntryEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr uint32_t kSelfEvents = IN_DELETE_SELF | IN_MOVE_SELF;
// A folder still missing is waited for on the nearest folder above it that
// exists; only folders appearing there matter.
constexpr uint32_t kParentEvents = IN_CREATE | IN_MOVED_TO | kSelfEvents | IN_ONLYDIR;

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd& operator=(Fd&&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

QString errnoText(const char* what) {
  return QStringLiteral("%1: %2").arg(QString::fromUtf8(what), QString::fromLocal8Bit(std::strerror(errno)));
}

bool isFolder(const QString& path) { return QFileInfo(path).isDir(); }

// Whether `path` is `folder` or lies inside it.
bool within(const QString& path, const QString& folder) {
  return path == folder || path.startsWith(folder.endsWith(u'/') ? folder : folder + u'/');
}

// A socket on the kernel's device events, or -1 where the system allows none
// (a sandbox that forbids netlink sockets).
Fd openDeviceEvents() {
  Fd socket(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_KOBJECT_UEVENT));
  if (socket.get() < 0) return Fd();
  sockaddr_nl address{};
  address.nl_family = AF_NETLINK;
  address.nl_groups = 1;  // the kernel's own events, not the device manager's re-broadcasts
  if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return Fd();
  return socket;
}

class InotifyPortChanges final : public PortChanges {
 public:
  InotifyPortChanges(Fd inotify, Fd wake, std::vector<WatchedFolder> folders, Fd deviceEvents)
      : inotify_(std::move(inotify)),
        wake_(std::move(wake)),
        deviceEvents_(std::move(deviceEvents)),
        folders_(std::move(folders)) {
    arm();
  }

  bool hearsDevices() const override { return deviceEvents_.get() >= 0; }

  PortChangeReport waitUntil(MonoClock::time_point deadline) override {
    PortChangeReport report;
    for (;;) {
      // A poll entry with a negative descriptor is skipped.
      pollfd fds[] = {{wake_.get(), POLLIN, 0}, {inotify_.get(), POLLIN, 0}, {deviceEvents_.get(), POLLIN, 0}};
      const auto left = std::max(deadline - MonoClock::now(), MonoClock::duration::zero());
      const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
      const timespec timeout{static_cast<time_t>(seconds.count()),
                             static_cast<long>(std::chrono::nanoseconds(left - seconds).count())};
      const int ready = ppoll(fds, 3, &timeout, nullptr);
      if (ready < 0 && errno != EINTR) return report;
      if (fds[0].revents & POLLIN) {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t n = ::read(wake_.get(), &count, sizeof count);
        return {};
      }
      if (fds[1].revents & POLLIN) drain(report);
      if (fds[2].revents & POLLIN) drainDevices(report);
      if (report.changed) return report;
      if (ready == 0 || MonoClock::now() >= deadline) return report;
    }
  }

  void wake() override {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_.get(), &one, sizeof one);
  }

 private:
  const WatchedFolder* wanted(const QString& path) const {
    for (const WatchedFolder& folder : folders_) {
      if (folder.path == path) return &folder;
    }
    return nullptr;
  }

  static void note(PortChangeReport& report, bool systemPorts) {
    report.changed = true;
    report.systemPorts = report.systemPorts || systemPorts;
  }

  // Each folder that exists, with the events that matter in it; for each
  // that does not, the nearest folder above it that does.
  std::map<QString, uint32_t> plan() const {
    std::map<QString, uint32_t> masks;
    for (const WatchedFolder& folder : folders_) {
      if (isFolder(folder.path)) {
        masks[folder.path] |= kEntryEvents | kSelfEvents | IN_ONLYDIR | (folder.fileWrites ? IN_CLOSE_WRITE : 0);
        continue;
      }
      QString parent = folder.path;
      do {
        parent = QFileInfo(parent).path();
      } while (!isFolder(parent) && parent != QStringLiteral("/"));
      if (isFolder(parent)) masks[parent] |= kParentEvents;
    }
    return masks;
  }

  // Places the watches the plan asks for and drops the others. A folder can
  // appear between looking and watching, so this repeats until the plan
  // holds still.
  void arm() {
    for (int round = 0; round < 4; ++round) {
      const auto masks = plan();
      std::map<int, QString> placed;
      for (const auto& [path, mask] : masks) {
        const int wd = inotify_add_watch(inotify_.get(), QFile::encodeName(path).constData(), mask);
        if (wd >= 0) placed[wd] = path;
      }
      for (const auto& [wd, path] : watches_) {
        if (!placed.count(wd)) inotify_rm_watch(inotify_.get(), wd);
      }
      watches_ = std::move(placed);
      if (plan() == masks) return;
    }
  }

  // Reads every queued event into the report; re-arms when folders came or
  // went.
  void drain(PortChangeReport& report) {
    alignas(inotify_event) char buffer[4096];
    bool rearm = false;
    for (;;) {
      const ssize_t n = ::read(inotify_.get(), buffer, sizeof buffer);
      if (n <= 0) break;
      for (ssize_t offset = 0; offset < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
        offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        take(*event, report, rearm);
      }
    }
    if (rearm) arm();
  }

  // Reads every queued device event; terminals that came or went are a
  // change among the system's ports, and a removal names its node.
  void drainDevices(PortChangeReport& report) {
    char buffer[8192];
    for (;;) {
      sockaddr_nl sender{};
      socklen_t senderSize = sizeof sender;
      const ssize_t n = ::recvfrom(deviceEvents_.get(), buffer, sizeof buffer, 0,
                                   reinterpret_cast<sockaddr*>(&sender), &senderSize);
      if (n < 0) {
        // Events were dropped when the socket's queue overflowed: list again.
        if (errno == ENOBUFS) note(report, true);
        if (errno == EINTR || errno == ENOBUFS) continue;
        break;
      }
      if (sender.nl_pid != 0) continue;  // only the kernel speaks for devices
      const auto event = readDeviceEvent(std::string_view(buffer, static_cast<size_t>(n)));
      if (!event || !changesSerialPorts(*event)) continue;
      if (event->action == "remove" && !event->devName.empty()) {
        report.removed.push_back(QStringLiteral("/dev/") + QString::fromStdString(event->devName));
      }
      note(report, true);
    }
  }

  void take(const inotify_event& event, PortChangeReport& report, bool& rearm) {
    if (event.mask & IN_Q_OVERFLOW) {
      // Events were lost, removals among them perhaps: list again at least.
      note(report, true);
      rearm = true;
      return;
    }
    const auto found = watches_.find(event.wd);
    if (found == watches_.end()) return;  // a watch already dropped
    const QString folder = found->second;
    const WatchedFolder* watched = wanted(folder);
    if (event.mask & (IN_IGNORED | kSelfEvents)) {
      if (event.mask & IN_IGNORED) watches_.erase(found);
      if (watched) note(report, watched->systemPorts);
      rearm = true;
      return;
    }
    if (event.len == 0) return;
    const QString path = QDir::cleanPath(folder + u'/' + QFile::decodeName(event.name));
    const bool folderCame = (event.mask & IN_ISDIR) && (event.mask & (IN_CREATE | IN_MOVED_TO));
    if (folderCame) {
      for (const WatchedFolder& w : folders_) {
        if (within(w.path, path)) {
          // It may hold ports already, made before its watch was placed.
          rearm = true;
          note(report, w.systemPorts);
        }
      }
    }
    if (!watched) return;
    if (event.mask & (IN_DELETE | IN_MOVED_FROM)) {
      report.removed.push_back(path);
      note(report, watched->systemPorts);
    }
    if (event.mask & (IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE)) note(report, watched->systemPorts);
  }

  Fd inotify_;
  Fd wake_;
  Fd deviceEvents_;
  std::vector<WatchedFolder> folders_;
  std::map<int, QString> watches_;  // watch descriptor → the folder it watches
};

}  // namespace

Result<std::unique_ptr<PortChanges>> watchFolders(const std::vector<WatchedFolder>& folders, bool deviceEvents) {
  using R = Result<std::unique_ptr<PortChanges>>;
  Fd wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (wake.get() < 0) return R::fail(errnoText("eventfd"));
  Fd inotify(inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
  if (inotify.get() < 0) return R::fail(errnoText("inotify_init1"));
  std::vector<WatchedFolder> clean;
  for (const WatchedFolder& folder : folders) {
    if (folder.path.isEmpty()) continue;
    clean.push_back({QDir::cleanPath(QDir(folder.path).absolutePath()), folder.fileWrites, folder.systemPorts});
  }
  return R::ok(std::make_unique<InotifyPortChanges>(std::move(inotify), std::move(wake), std::move(clean),
                                                    deviceEvents ? openDeviceEvents() : Fd()));
}

Result<std::unique_ptr<PortChanges>> watchPortChanges(const QString& virtualFolder) {
  std::vector<WatchedFolder> folders;
  for (const DeviceFolder& folder : kDeviceFolders) {
    folders.push_back({QString::fromUtf8(folder.path), false, folder.systemPorts});
  }
  if (!virtualFolder.isEmpty()) folders.push_back({virtualFolder, true, false});
  return watchFolders(folders, true);
}

}  // namespace rv::platform
