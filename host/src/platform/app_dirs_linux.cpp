/*
 * On Linux, finds the per-user folders through Qt's standard locations, and makes and checks the
 * runtime folder. The runtime folder must be a real directory owned by this user and closed to
 * everyone else.
 */
#include "platform/app_dirs.h"

#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace rv::platform {

namespace {

QString reason(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// A folder in a shared place such as /tmp could have been made by someone
// else first; only one of our own, closed to others, is used.
Result<QString> ownPrivateDir(const QString& path) {
  const QByteArray native = path.toLocal8Bit();
  // EEXIST is accepted here, because whatever is already at the path is checked below.
  if (mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
    return Result<QString>::fail(QStringLiteral("could not make the folder %1: %2").arg(path, reason(errno)));
  }
  struct stat st {};
  // lstat does not follow a link, so a link at the path fails the folder test below.
  if (lstat(native.constData(), &st) != 0) {
    return Result<QString>::fail(QStringLiteral("could not read the folder %1: %2").arg(path, reason(errno)));
  }
  if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
    return Result<QString>::fail(QStringLiteral("the folder %1 does not belong to this user").arg(path));
  }
  // Example: mode 0755 gives 0755 & 077 = 055, so it is tightened to 0700; a folder already at
  // 0700 is left alone.
  if ((st.st_mode & 077) != 0 && chmod(native.constData(), 0700) != 0) {
    return Result<QString>::fail(QStringLiteral("could not make the folder %1 private: %2").arg(path, reason(errno)));
  }
  return Result<QString>::ok(path);
}

}  // namespace

Result<QString> runtimeDir() {
  const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
  if (!xdg.isEmpty()) return ownPrivateDir(QString::fromLocal8Bit(xdg) + QStringLiteral("/ravelle-dmx"));
  // Example: euid 1000 gives /tmp/ravelle-dmx-1000.
  return ownPrivateDir(QStringLiteral("/tmp/ravelle-dmx-%1").arg(geteuid()));
}

QString appDataDir() { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); }

QString appCacheDir() { return QStandardPaths::writableLocation(QStandardPaths::CacheLocation); }

Result<QString> documentsDir() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (documents.isEmpty()) return Result<QString>::fail(QStringLiteral("the Documents folder could not be found"));
  return Result<QString>::ok(documents);
}

Result<QString> settingsDir() {
  // $XDG_CONFIG_HOME, else ~/.config: the counterpart of Windows' roaming
  // application data.
  const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  if (config.isEmpty()) return Result<QString>::fail(QStringLiteral("the settings folder could not be found"));
  // Example: ~/.config gives ~/.config/com.ravelle.dmx. It is not made here.
  return Result<QString>::ok(config + QStringLiteral("/") + QLatin1String(kAppIdentifier));
}

}  // namespace rv::platform
