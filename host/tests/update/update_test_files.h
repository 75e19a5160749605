#pragma once
// Files for the updater's tests: .tar.gz archives written with libarchive
// (hostile ones included), a copy of the app laid out as its .tar.gz
// installs, and signatures made by the real minisign command.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

namespace rv::testing {

struct ArchiveEntry {
  enum class Kind { File, Folder, Symlink, Hardlink };

  static ArchiveEntry file(QByteArray name, QByteArray content, int mode = 0644) {
    return {std::move(name), std::move(content), Kind::File, mode, {}};
  }
  static ArchiveEntry folder(QByteArray name) { return {std::move(name), {}, Kind::Folder, 0755, {}}; }
  static ArchiveEntry link(Kind kind, QByteArray name, QByteArray target) {
    return {std::move(name), {}, kind, 0777, std::move(target)};
  }

  QByteArray name;
  QByteArray content;
  Kind kind;
  int mode;
  QByteArray linkTarget;
};

inline bool writeTarGz(const QString& path, const QList<ArchiveEntry>& entries) {
  archive* out = archive_write_new();
  archive_write_set_format_pax_restricted(out);
  archive_write_add_filter_gzip(out);
  if (archive_write_open_filename(out, QFile::encodeName(path).constData()) != ARCHIVE_OK) return false;
  for (const ArchiveEntry& e : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.name.constData());
    switch (e.kind) {
      case ArchiveEntry::Kind::File:
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_size(entry, e.content.size());
        break;
      case ArchiveEntry::Kind::Folder:
        archive_entry_set_filetype(entry, AE_IFDIR);
        break;
      case ArchiveEntry::Kind::Symlink:
        archive_entry_set_filetype(entry, AE_IFLNK);
        archive_entry_set_symlink(entry, e.linkTarget.constData());
        break;
      case ArchiveEntry::Kind::Hardlink:
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_hardlink(entry, e.linkTarget.constData());
        break;
    }
    archive_entry_set_perm(entry, e.kind == ArchiveEntry::Kind::Folder ? 0755 : e.mode);
    archive_write_header(out, entry);
    if (e.kind == ArchiveEntry::Kind::File) archive_write_data(out, e.content.constData(), e.content.size());
    archive_entry_free(entry);
  }
  const bool ok = archive_write_close(out) == ARCHIVE_OK;
  archive_write_free(out);
  return ok;
}

inline QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeFile(const QString& path, const QByteArray& data, bool executable = false) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size()) return false;
  file.close();
  if (executable) file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
  return true;
}

// The app as its .tar.gz package holds it, under a top folder.
inline QList<ArchiveEntry> appPackage(const QByteArray& top, const QByteArray& program) {
  return {
      ArchiveEntry::folder(top + "/"),
      ArchiveEntry::file(top + "/ravelle-dmx", "#!/bin/sh\nexec \"$(dirname \"$0\")/bin/ravelle-dmx\"\n", 0755),
      ArchiveEntry::file(top + "/bin/ravelle-dmx", program, 0755),
      ArchiveEntry::file(top + "/README.txt", "Ravelle DMX\n"),
  };
}

// A copy of the app installed from its .tar.gz: <parent>/ravelle-dmx/{ravelle-dmx, bin/ravelle-dmx}.
inline QString installApp(const QString& parent, const QByteArray& program) {
  const QString root = parent + QStringLiteral("/ravelle-dmx");
  writeFile(root + QStringLiteral("/ravelle-dmx"), "#!/bin/sh\n", true);
  writeFile(root + QStringLiteral("/bin/ravelle-dmx"), program, true);
  return root;
}

// Key pairs and signatures made by the minisign command itself.
class Minisign {
 public:
  Minisign() { EXPECT_TRUE(dir_.isValid()); }

  // Makes a key pair called name (without a password); its public key in
  // the form the program carries (the key file, base64).
  QString makeKey(const QString& name) {
    run({QStringLiteral("-G"), QStringLiteral("-W"), QStringLiteral("-p"), path(name + ".pub"), QStringLiteral("-s"),
         path(name + ".key")});
    return QString::fromLatin1(readAll(path(name + ".pub")).toBase64());
  }

  // The .minisig text for file, signed with the key called name; the
  // trusted comment is a release's, for the package served as package.tar.gz.
  QByteArray sign(const QString& name, const QString& file, bool legacy = false,
                  const QString& trustedComment = QStringLiteral("ravelle-dmx 0.3.7 package.tar.gz")) {
    const QString out = path(QStringLiteral("signature.minisig"));
    QFile::remove(out);
    QStringList args{QStringLiteral("-S"), QStringLiteral("-s"), path(name + ".key"), QStringLiteral("-m"), file,
                     QStringLiteral("-x"), out, QStringLiteral("-t"), trustedComment};
    if (legacy) args.append(QStringLiteral("-l"));
    run(args);
    return readAll(out);
  }

 private:
  QString path(const QString& name) const { return dir_.filePath(name); }

  void run(const QStringList& args) {
    QProcess minisign;
    minisign.setProgram(QStringLiteral(MINISIGN_PATH));
    minisign.setArguments(args);
    minisign.start();
    minisign.closeWriteChannel();
    ASSERT_TRUE(minisign.waitForFinished(30000));
    ASSERT_EQ(minisign.exitCode(), 0) << minisign.readAllStandardError().toStdString();
  }

  QTemporaryDir dir_;
};

}  // namespace rv::testing
