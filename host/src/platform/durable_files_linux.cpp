#include "platform/durable_files.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rv::platform {

namespace {

QString reason(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

QString tooLarge(std::int64_t maxBytes) {
  constexpr std::int64_t mb = 1024 * 1024;
  if (maxBytes >= mb && maxBytes % mb == 0) return QStringLiteral("the file is larger than %1 MB").arg(maxBytes / mb);
  return QStringLiteral("the file is larger than %1 bytes").arg(maxBytes);
}

// A descriptor that closes itself.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;

  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  // Closes now, so that a failing close is seen: on some file systems it is
  // where a failed write shows.
  int closeNow() {
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

int openFolder(const QByteArray& path) { return ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

int syncFolder(const QByteArray& path) {
  const Fd dir(openFolder(path));
  if (!dir.ok()) return -1;
  return ::fsync(dir.get());
}

bool writeAll(int fd, const QByteArray& data) {
  const char* at = data.constData();
  qsizetype left = data.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, at, static_cast<size_t>(left));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    at += n;
    left -= n;
  }
  return true;
}

}  // namespace

QString makeFolders(const QString& folder) {
  const QByteArray path = QFile::encodeName(folder);
  struct stat st {};
  if (::stat(path.constData(), &st) == 0) return S_ISDIR(st.st_mode) ? QString() : reason(ENOTDIR);

  // Each missing level is made in turn, and the folder holding it flushed,
  // so a new folder cannot vanish in a power cut after a file in it was
  // written durably.
  for (qsizetype slash = path.indexOf('/', 1);; slash = path.indexOf('/', slash + 1)) {
    const QByteArray level = slash < 0 ? path : path.left(slash);
    if (!level.isEmpty() && !level.endsWith('/')) {
      if (::mkdir(level.constData(), 0777) == 0) {
        const qsizetype parentEnd = level.lastIndexOf('/');
        syncFolder(parentEnd <= 0 ? QByteArray("/") : level.left(parentEnd));
      } else if (errno != EEXIST) {
        return reason(errno);
      } else if (::stat(level.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return reason(ENOTDIR);
      }
    }
    if (slash < 0) break;
  }
  return {};
}

QString replaceFile(const QString& folder, const QString& tempName, const QString& name, const QByteArray& data) {
  const Fd dir(openFolder(QFile::encodeName(folder)));
  if (!dir.ok()) return reason(errno);
  const QByteArray temp = QFile::encodeName(tempName);
  const QByteArray target = QFile::encodeName(name);

  // A temporary file left by a write that never finished (or anything else
  // at that name, a link included) is cleared first, so the new one is
  // always a fresh file of our own.
  if (::unlinkat(dir.get(), temp.constData(), 0) != 0 && errno != ENOENT) return reason(errno);
  Fd file(::openat(dir.get(), temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
  if (!file.ok()) return reason(errno);

  auto fail = [&](int err) {
    if (file.ok()) file.closeNow();
    ::unlinkat(dir.get(), temp.constData(), 0);
    return reason(err);
  };
  if (!writeAll(file.get(), data)) return fail(errno);
  if (::fsync(file.get()) != 0) return fail(errno);
  if (file.closeNow() != 0) return fail(errno);
  if (::renameat(dir.get(), temp.constData(), dir.get(), target.constData()) != 0) return fail(errno);
  // The rename is only lasting once the folder is on disk.
  if (::fsync(dir.get()) != 0) return reason(errno);
  return {};
}

Result<QByteArray> readWholeFile(const QString& path, std::int64_t maxBytes) {
  // Not blocking on open: a pipe under a file's name would otherwise hold
  // the reading thread until something wrote to it.
  Fd file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!file.ok()) return Result<QByteArray>::fail(reason(errno));
  struct stat st {};
  if (::fstat(file.get(), &st) != 0) return Result<QByteArray>::fail(reason(errno));
  if (S_ISDIR(st.st_mode)) return Result<QByteArray>::fail(reason(EISDIR));
  if (!S_ISREG(st.st_mode)) return Result<QByteArray>::fail(QStringLiteral("not a plain file"));
  if (st.st_size > maxBytes) return Result<QByteArray>::fail(tooLarge(maxBytes));

  QByteArray data;
  if (st.st_size > 0) data.reserve(st.st_size);
  char buffer[65536];
  for (;;) {
    // A file still growing while it is read is held to the limit as well.
    if (data.size() > maxBytes) return Result<QByteArray>::fail(tooLarge(maxBytes));
    const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Result<QByteArray>::fail(reason(errno));
    }
    if (n == 0) break;
    data.append(buffer, n);
  }
  return Result<QByteArray>::ok(std::move(data));
}

Result<std::vector<FolderEntry>> listPlainFiles(const QString& folder) {
  using Listing = Result<std::vector<FolderEntry>>;
  std::vector<FolderEntry> entries;
  DIR* dir = ::opendir(QFile::encodeName(folder).constData());
  if (!dir) {
    // Not there yet: made on the first write. Anything else (no right to
    // read it, a file where a folder should be) is not an empty folder.
    if (errno == ENOENT) return Listing::ok(std::move(entries));
    return Listing::fail(reason(errno));
  }
  int failed = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (!entry) {
      failed = errno;
      break;
    }
    struct stat st {};
    // Follows links: a link to a plain file lists as that file.
    if (::fstatat(::dirfd(dir), entry->d_name, &st, 0) != 0) {
      const int err = errno;
      // Gone meanwhile, or a link that leads nowhere (missing, looping or
      // out of reach): not a file. A folder that can be read but not
      // searched cannot look at its own entries, and fails here.
      struct stat self {};
      if (::fstatat(::dirfd(dir), entry->d_name, &self, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(self.st_mode)) continue;
        failed = err;
      } else if (errno != ENOENT) {
        failed = errno;
      } else {
        continue;
      }
      break;
    }
    if (!S_ISREG(st.st_mode)) continue;
    const std::int64_t ms =
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000 + static_cast<std::int64_t>(st.st_mtim.tv_nsec) / 1000000;
    entries.push_back({QByteArray(entry->d_name), ms});
  }
  ::closedir(dir);
  if (failed != 0) return Listing::fail(reason(failed));
  return Listing::ok(std::move(entries));
}

std::optional<EntryId> entryAt(const QString& folder, const QString& name) {
  const QString path = folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
  struct stat st {};
  if (::fstatat(AT_FDCWD, QFile::encodeName(path).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return EntryId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

std::optional<RenameFailure> renameInFolder(const QString& folder, const QString& from, const QString& to,
                                            bool replace) {
  const Fd dir(openFolder(QFile::encodeName(folder)));
  if (!dir.ok()) return RenameFailure{reason(errno)};
  const QByteArray source = QFile::encodeName(from);
  const QByteArray target = QFile::encodeName(to);

  int rc;
  if (replace) {
    rc = ::renameat(dir.get(), source.constData(), dir.get(), target.constData());
  } else {
    rc = ::renameat2(dir.get(), source.constData(), dir.get(), target.constData(), RENAME_NOREPLACE);
    if (rc != 0 && errno == EINVAL) {
      // A file system without the one-step form: check, then rename.
      struct stat st {};
      if (::fstatat(dir.get(), target.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
      } else {
        rc = ::renameat(dir.get(), source.constData(), dir.get(), target.constData());
      }
    }
  }
  if (rc != 0) return RenameFailure{reason(errno), errno == EEXIST};
  if (::fsync(dir.get()) != 0) return RenameFailure{reason(errno)};
  return std::nullopt;
}

}  // namespace rv::platform
