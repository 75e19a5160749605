// Linux: the app updates itself only where it was unpacked from its .tar.gz
// package (a folder with the launcher beside bin/). The new package is
// unpacked next to that folder, on the same disk, and swapped in whole
// (update_swap.h). A copy installed from the Debian package is the package
// manager's to update.

#include "platform/package_installer.h"

#include "platform/update_swap.h"
#include "update/archive_unpack.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace rv::platform {

namespace {

constexpr char kLauncher[] = "ravelle-dmx";
// Both paths are relative to the folder the archive unpacks into; install() accepts a package only
// when both are executable files there.
constexpr char kProgram[] = "bin/ravelle-dmx";

// Reads errno when called, so it must come straight after the failing call, before anything else
// can change errno.
QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

bool isExecutableFile(const QString& path) {
  const QFileInfo info(path);
  return info.isFile() && info.isExecutable();
}

// The folder the archive was unpacked into, when programDir is its bin/.
QString archiveRoot(const QString& programDir) {
  const QFileInfo bin(programDir);
  // For programDir /opt/x/bin the root is /opt/x, and only when /opt/x holds an executable
  // launcher; any other layout gives an empty string, which every caller takes as "cannot update
  // itself".
  if (bin.fileName() != QLatin1String("bin")) return {};
  const QString root = QFileInfo(bin.absolutePath()).absoluteFilePath();
  if (!isExecutableFile(root + QLatin1Char('/') + QLatin1String(kLauncher))) return {};
  return root;
}

bool removeFolder(const QString& path) {
  QDir dir(path);
  // A folder that is already gone counts as removed, so clearing a staging folder that was never
  // made succeeds.
  return !dir.exists() || dir.removeRecursively();
}

class ArchiveInstaller : public PackageInstaller {
 public:
  explicit ArchiveInstaller(QString programDir) : programDir_(std::move(programDir)) {}

  Result<QString> prepare() override {
    // prepare() sets root_ and staging_, which install() and discard() rely on; install() without
    // it fails at once.
    root_ = archiveRoot(programDir_);
    if (root_.isEmpty()) {
      if (isSystemPackage(programDir_)) {
        return Result<QString>::fail(
            QStringLiteral("this copy was installed from the Debian package; update it with the system's package manager"));
      }
      return Result<QString>::fail(
          QStringLiteral("this copy was not installed from the app's .tar.gz package, so it cannot replace itself"));
    }
    staging_ = besideRoot(root_, ".update");
    // Whatever an earlier attempt left is removed first, and the folder is then made with mode
    // 0700, so the download starts in an empty folder only the owner can use.
    if (!removeFolder(staging_)) return Result<QString>::fail(QStringLiteral("could not clear %1").arg(staging_));
    if (::mkdir(QFile::encodeName(staging_).constData(), 0700) != 0) {
      return Result<QString>::fail(QStringLiteral("could not make the folder %1: %2").arg(staging_, systemError()));
    }
    return Result<QString>::ok(staging_);
  }

  Result<QString> install(const QString& packagePath, const QString& version) override {
    if (staging_.isEmpty()) return Result<QString>::fail(QStringLiteral("the install was not prepared"));
    const QString unpacked = staging_ + QStringLiteral("/unpacked");
    if (!QDir().mkpath(unpacked)) return Result<QString>::fail(QStringLiteral("could not make the folder %1").arg(unpacked));
    const QString problem = unpackArchive(packagePath, unpacked);
    if (!problem.isEmpty()) return Result<QString>::fail(problem);

    // Hidden entries count too, so the archive must unpack to exactly one top folder; none or two
    // or more gives an empty path and fails the check below.
    const QStringList top = QDir(unpacked).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    const QString fresh = top.size() == 1 ? unpacked + QLatin1Char('/') + top.first() : QString();
    if (fresh.isEmpty() || !isExecutableFile(fresh + QLatin1Char('/') + QLatin1String(kLauncher)) ||
        !isExecutableFile(fresh + QLatin1Char('/') + QLatin1String(kProgram))) {
      return Result<QString>::fail(QStringLiteral("the package does not hold the app"));
    }

    const QString unswapped = swapInNewCopy(root_, fresh, version);
    if (!unswapped.isEmpty()) return Result<QString>::fail(unswapped);
    // Staging is cleared here only on success; after any failure above it stays until the caller
    // calls discard().
    discard();
    return Result<QString>::ok(root_ + QLatin1Char('/') + QLatin1String(kLauncher));
  }

  void discard() override {
    if (!staging_.isEmpty()) removeFolder(staging_);
  }

 private:
  const QString programDir_;
  QString root_;
  QString staging_;
};

}  // namespace

bool isSystemPackage(const QString& programDir) {
  // Only a copy that is not in the archive layout and lives under /usr/ counts as the package
  // manager's.
  return archiveRoot(programDir).isEmpty() && programDir.startsWith(QLatin1String("/usr/"));
}

std::unique_ptr<PackageInstaller> makePackageInstaller(const QString& programDir) {
  return std::make_unique<ArchiveInstaller>(programDir);
}

void cleanUpAfterUpdate(const QString& programDir) {
  const QString root = archiveRoot(programDir);
  if (root.isEmpty()) return;
  settleAfterUpdate(root);
}

void noteReachedPage(const QString& programDir, const QString& version) {
  const QString root = archiveRoot(programDir);
  if (!root.isEmpty()) markReachedPage(root, version);
}

QString restartInto(const QString& program) {
  const QByteArray path = QFile::encodeName(program);
  ::close_range(3, ~0U, 0);
  // The new program gets only its own path as argv[0] and no other arguments.
  char* const argv[] = {const_cast<char*>(path.constData()), nullptr};
  ::execv(path.constData(), argv);
  // execv returns only on failure, and close_range does not run after it, so errno here still
  // holds execv's reason.
  return QStringLiteral("could not start %1: %2").arg(program, systemError());
}

}  // namespace rv::platform
