/*
 * Reads a gzip-compressed tar with libarchive, one entry at a time, into the target folder. Each
 * path is first reduced by safeParts to parts below the folder. Folders are made with mkpath;
 * regular files are created new and filled in 64 KiB reads; any other entry stops the unpack.
 * Counts of entries and of unpacked bytes run across the whole archive, and the first entry to
 * pass either limit ends the run with its reason.
 */
#include "update/archive_unpack.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <memory>

namespace rv {

namespace {

struct ArchiveCloser {
  // Lets unique_ptr free the reader on every return path, including the early failures below.
  void operator()(archive* a) const { archive_read_free(a); }
};

// The entry's path as parts below the folder; empty when it would leave it.
QStringList safeParts(const QString& path) {
  // Backslashes are refused outright instead of being read as separators. "a/./b//c" gives [a, b,
  // c], while "a/../b", "/x" and a bare "./" give an empty list.
  if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('\\'))) return {};
  QStringList parts;
  for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    if (part == QLatin1String(".")) continue;
    if (part == QLatin1String("..")) return {};
    parts.append(part);
  }
  return parts;
}

QString archiveError(archive* a) {
  const char* text = archive_error_string(a);
  return text ? QString::fromLocal8Bit(text) : QStringLiteral("unknown error");
}

}  // namespace

QString unpackArchive(const QString& archivePath, const QString& into, UnpackLimits limits) {
  std::unique_ptr<archive, ArchiveCloser> reader(archive_read_new());
  archive_read_support_filter_gzip(reader.get());
  archive_read_support_format_tar(reader.get());
  const QByteArray nativePath = QFile::encodeName(archivePath);
  if (archive_read_open_filename(reader.get(), nativePath.constData(), 64 * 1024) != ARCHIVE_OK) {
    return QStringLiteral("the package is not a .tar.gz archive (%1)").arg(archiveError(reader.get()));
  }

  const QDir root(into);
  std::int64_t total = 0;
  int entries = 0;
  for (;;) {
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(reader.get(), &entry);
    if (status == ARCHIVE_EOF) break;
    if (status != ARCHIVE_OK) return QStringLiteral("the package is damaged (%1)").arg(archiveError(reader.get()));
    // Counted before the entry is examined, so folders count toward the limit too.
    if (++entries > limits.maxEntries) return QStringLiteral("the package holds too many files");

    const QString name = QString::fromUtf8(archive_entry_pathname(entry));
    const QStringList parts = safeParts(name);
    if (parts.isEmpty()) return QStringLiteral("the package holds a path outside its folder (%1)").arg(name);
    const QString target = root.filePath(parts.join(QLatin1Char('/')));
    const mode_t type = archive_entry_filetype(entry);

    if (type == AE_IFDIR) {
      // mkpath also succeeds for a folder that already exists, so a folder listed twice is
      // accepted.
      if (!root.mkpath(parts.join(QLatin1Char('/')))) return QStringLiteral("could not make the folder %1").arg(target);
      continue;
    }
    // Symlinks and device entries fail the type test, and an entry naming a hard link is refused
    // even when its type reads as regular.
    if (type != AE_IFREG || archive_entry_hardlink(entry) != nullptr) {
      return QStringLiteral("the package holds a link or special file (%1)").arg(name);
    }
    // Makes the parents of a file listed before its folder; for a top-level file the path is ".",
    // which mkpath accepts.
    if (!root.mkpath(QFileInfo(parts.join(QLatin1Char('/'))).path())) {
      return QStringLiteral("could not make the folder for %1").arg(target);
    }
    // A name already unpacked (a folder, or a file listed twice) is refused
    // rather than written through.
    if (QFileInfo::exists(target)) return QStringLiteral("the package lists %1 twice").arg(name);

    QFile out(target);
    // NewOnly makes the open fail if the target appeared after the exists check, so an existing
    // file is never written through.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
      return QStringLiteral("could not write %1: %2").arg(target, out.errorString());
    }
    // Only the archive's execute bits are used: any x bit gives 0755, otherwise 0644, whatever
    // else the mode says.
    const bool executable = (archive_entry_perm(entry) & 0111) != 0;
    char buffer[64 * 1024];
    for (;;) {
      const la_ssize_t got = archive_read_data(reader.get(), buffer, sizeof buffer);
      if (got < 0) return QStringLiteral("the package is damaged (%1)").arg(archiveError(reader.get()));
      if (got == 0) break;
      // total sums data over all files, so two 3 GiB files fail the default 4 GiB limit partway
      // through the second.
      total += got;
      if (total > limits.maxTotalBytes) return QStringLiteral("the package unpacks to more than it may");
      if (out.write(buffer, got) != got) return QStringLiteral("could not write %1: %2").arg(target, out.errorString());
    }
    out.close();
    const auto perms = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                       QFileDevice::ReadOther;
    const auto exec = QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    if (!out.setPermissions(executable ? perms | exec : perms)) {
      return QStringLiteral("could not set the permissions of %1: %2").arg(target, out.errorString());
    }
  }
  return {};
}

}  // namespace rv
