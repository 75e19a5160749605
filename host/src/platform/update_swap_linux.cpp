#include "platform/update_swap.h"

#include "platform/durable_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <optional>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef RENAME_EXCHANGE
#define RENAME_EXCHANGE (1 << 1)
#endif

namespace rv::platform {

namespace {

QString systemError(int error = errno) { return QString::fromLocal8Bit(std::strerror(error)); }

// Tests stop the swap after one of its steps (RAVELLE_INSTALL_STOP_AT=<step>)
// to kill it there, and take the road of a file system without the one-step
// exchange (RAVELLE_INSTALL_NO_EXCHANGE=1).
void stopAfterStep(int step) {
  static const int stopAt = qEnvironmentVariableIntValue("RAVELLE_INSTALL_STOP_AT");
  if (stopAt == step) ::raise(SIGSTOP);
}

bool exchangeAllowed() { return qEnvironmentVariableIsEmpty("RAVELLE_INSTALL_NO_EXCHANGE"); }

thread_local int flushError = 0;

int flushEntry(const char* path, const struct stat*, int type, struct FTW*) {
  if (type != FTW_F && type != FTW_D && type != FTW_DP) return 0;
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | (type == FTW_F ? 0 : O_DIRECTORY));
  if (fd < 0 || ::fsync(fd) != 0) {
    flushError = errno;
    if (fd >= 0) ::close(fd);
    return 1;
  }
  ::close(fd);
  return 0;
}

// Every file and folder under folder, and folder itself, written through to
// the disk.
QString flushTree(const QString& folder) {
  flushError = 0;
  const int rc = ::nftw(QFile::encodeName(folder).constData(), flushEntry, 32, FTW_PHYS | FTW_DEPTH);
  if (rc == 0) return {};
  return systemError(flushError != 0 ? flushError : errno);
}

bool flushFolder(const QString& folder) {
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

bool exists(const QString& path) {
  struct stat info{};
  return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

std::optional<ino_t> inodeOf(const QString& path) {
  struct stat info{};
  if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return std::nullopt;
  return info.st_ino;
}

void removeAll(const QString& path) {
  const QFileInfo info(path);
  if (info.isDir() && !info.isSymLink()) {
    QDir(path).removeRecursively();
  } else if (exists(path)) {
    QFile::remove(path);
  }
}

QString fileName(const QString& path) { return QFileInfo(path).fileName(); }
QString parentOf(const QString& path) { return QFileInfo(path).absolutePath(); }

// Writes a small file beside root so that it is there whole or not at all.
QString writeBeside(const QString& root, const char* suffix, const QByteArray& data) {
  const QString name = fileName(besideRoot(root, suffix));
  return replaceFile(parentOf(root), name + QStringLiteral(".tmp"), name, data);
}

struct Trial {
  QString version;
  QByteArray bin;
};

std::optional<Trial> readTrial(const QString& root) {
  QFile file(besideRoot(root, ".trial"));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  Trial trial;
  for (const QByteArray& line : file.read(4096).split('\n')) {
    if (line.startsWith("version ")) trial.version = QString::fromUtf8(line.mid(8));
    if (line.startsWith("bin ")) trial.bin = line.mid(4);
  }
  if (trial.version.isEmpty() || trial.bin.isEmpty()) return std::nullopt;
  return trial;
}

// The new copy named by the trial is the one at root.
bool inPlace(const QString& root, const Trial& trial) {
  const auto bin = inodeOf(root + QStringLiteral("/bin"));
  return bin && QByteArray::number(qulonglong(*bin)) == trial.bin;
}

QString readReached(const QString& root) {
  QFile file(besideRoot(root, ".reached"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.read(256)).trimmed();
}

void endTrial(const QString& root) {
  for (const char* suffix : {".trial", ".failed", ".reached"}) removeAll(besideRoot(root, suffix));
}

}  // namespace

QString besideRoot(const QString& root, const char* suffix) {
  const QFileInfo info(root);
  return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1String(suffix);
}

QString swapInNewCopy(const QString& root, const QString& fresh, const QString& version) {
  if (exists(besideRoot(root, ".swap"))) {
    return QStringLiteral("an earlier update is not finished; start the app with its launcher (%1/ravelle-dmx) first")
        .arg(root);
  }
  const QString unwritten = flushTree(fresh);
  if (!unwritten.isEmpty()) return QStringLiteral("could not write the new version to the disk: %1").arg(unwritten);
  stopAfterStep(1);

  const QString incoming = besideRoot(root, ".incoming");
  const QString previous = besideRoot(root, ".previous");
  endTrial(root);
  for (const char* suffix : {".incoming", ".previous", ".broken"}) removeAll(besideRoot(root, suffix));
  if (::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(incoming).constData()) != 0) {
    return QStringLiteral("could not move the new version beside %1: %2").arg(root, systemError());
  }
  flushFolder(parentOf(fresh));
  if (!flushFolder(parentOf(root))) return QStringLiteral("could not write %1 to the disk: %2").arg(parentOf(root), systemError());
  stopAfterStep(2);

  const auto bin = inodeOf(incoming + QStringLiteral("/bin"));
  if (!bin) return QStringLiteral("the new version has no bin folder");
  const QString untried = writeBeside(
      root, ".trial", "version " + version.toUtf8() + "\nbin " + QByteArray::number(qulonglong(*bin)) + "\n");
  if (!untried.isEmpty()) return QStringLiteral("could not write %1: %2").arg(besideRoot(root, ".trial"), untried);
  stopAfterStep(3);

  if (exchangeAllowed()) {
    const QByteArray from = QFile::encodeName(incoming);
    const QByteArray to = QFile::encodeName(root);
    if (::syscall(SYS_renameat2, AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0) {
      flushFolder(parentOf(root));
      stopAfterStep(4);
      // Should this not happen, the launcher and the next start finish it.
      if (::rename(from.constData(), QFile::encodeName(previous).constData()) == 0) flushFolder(parentOf(root));
      stopAfterStep(5);
      return {};
    }
    const int error = errno;
    if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP) {
      endTrial(root);
      return QStringLiteral("could not swap in the new version at %1: %2").arg(root, systemError(error));
    }
  }

  // This file system cannot exchange two folders: the launcher moves the
  // entries one by one at the restart, and finishes the move at any later
  // start should it be cut short.
  QByteArray journal = "incoming\nprevious\n";
  for (const QString& entry : QDir(incoming).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
    journal += QFile::encodeName(entry) + '\n';
  }
  const QString unjournalled = writeBeside(root, ".swap", journal);
  if (!unjournalled.isEmpty()) {
    endTrial(root);
    return QStringLiteral("could not write %1: %2").arg(besideRoot(root, ".swap"), unjournalled);
  }
  stopAfterStep(4);
  return {};
}

void settleAfterUpdate(const QString& root) {
  // The launcher finishes an entry-by-entry swap; until then the folders it
  // names are left alone.
  if (exists(besideRoot(root, ".swap"))) return;
  removeAll(besideRoot(root, ".update"));
  const auto trial = readTrial(root);
  if (trial && inPlace(root, *trial)) {
    const QString incoming = besideRoot(root, ".incoming");
    const QString previous = besideRoot(root, ".previous");
    if (!exists(previous) && exists(incoming)) {
      ::rename(QFile::encodeName(incoming).constData(), QFile::encodeName(previous).constData());
    }
    if (readReached(root) != trial->version) return;
  }
  // Either no copy is on trial or the one on trial has shown its page: the
  // previous copy goes first, so a cut-short clean-up is taken up again.
  for (const char* suffix : {".previous", ".incoming", ".broken"}) removeAll(besideRoot(root, suffix));
  endTrial(root);
}

void markReachedPage(const QString& root, const QString& version) {
  const auto trial = readTrial(root);
  if (!trial || trial->version != version || !inPlace(root, *trial) || readReached(root) == version) return;
  const QString error = writeBeside(root, ".reached", version.toUtf8() + '\n');
  if (!error.isEmpty()) {
    std::fprintf(stderr, "could not mark version %s as started: %s\n", qPrintable(version), qPrintable(error));
  }
}

}  // namespace rv::platform
