/*
 * Lists, reads, writes and renames the files of one folder, and writes a file the user picked,
 * turning each platform failure into a sentence that names the path. Every folder operation checks
 * its input first, through checkFolder, checkFileName or resolveNamedFile, and touches the disk
 * only after that check passes. Whole-file writes go through platform::replaceFile with a
 * temporary name from temporaryNameFor. The functions share no state, so each call stands on its
 * own.
 */
#include "files/named_files.h"

#include "files/file_names.h"
#include "platform/durable_files.h"

#include <QFileInfo>
#include <QJsonObject>

#include <algorithm>

namespace rv {

namespace {

QString couldNotWrite(const QString& path, const QString& reason) {
  return QStringLiteral("could not write %1: %2").arg(path, reason);
}

// Names that only differ in the letter case of A-Z, which Windows (and any
// case-blind file system) takes for one file.
bool sameApartFromCase(const QString& a, const QString& b) {
  // Only A-Z are folded, and each folds to a single UTF-16 unit, so names of different lengths can
  // never match.
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    const char16_t x = a.at(i).unicode();
    const char16_t y = b.at(i).unicode();
    // 'R' (0x52) becomes 'r' (0x72). Other letters are compared as they are, so "Éa" and "éa"
    // count as different names.
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    if (lower(x) != lower(y)) return false;
  }
  return true;
}

}  // namespace

Result<std::vector<ListedFile>> listNamedFiles(const QString& folder) {
  using Listing = Result<std::vector<ListedFile>>;
  const QString problem = checkFolder(folder);
  if (!problem.isEmpty()) return Listing::fail(problem);
  const auto listed = platform::listPlainFiles(folder);
  if (!listed.isOk()) return Listing::fail(QStringLiteral("could not read the folder %1: %2").arg(folder, listed.error()));
  std::vector<ListedFile> files;
  for (const platform::FolderEntry& entry : listed.value()) {
    // Files dated before 1970 come back with negative times and are skipped, as the header
    // promises.
    if (entry.modifiedMs < 0) continue;
    // fromUtf8 replaces bytes that are not valid UTF-8 rather than failing, so the next line
    // re-encodes the name and compares it with the stored bytes.
    const QString name = QString::fromUtf8(entry.name);
    // A name that is not UTF-8 does not survive the round trip.
    if (name.toUtf8() != entry.name || !checkFileName(name).isEmpty()) continue;
    files.push_back({name, entry.modifiedMs});
  }
  // Newest first. On equal times the UTF-8 bytes decide, so "B.json" comes before "a.json" because
  // 0x42 < 0x61.
  std::sort(files.begin(), files.end(), [](const ListedFile& a, const ListedFile& b) {
    if (a.modifiedMs != b.modifiedMs) return a.modifiedMs > b.modifiedMs;
    return a.name.toUtf8() < b.name.toUtf8();
  });
  return Listing::ok(std::move(files));
}

QJsonArray toJson(const std::vector<ListedFile>& files) {
  QJsonArray out;
  for (const ListedFile& file : files) {
    out.append(QJsonObject{{QStringLiteral("name"), file.name},
                           {QStringLiteral("modified"), static_cast<double>(file.modifiedMs)}});
  }
  return out;
}

Result<QString> readNamedFile(const QString& folder, const QString& name) {
  // resolveNamedFile checks the folder and the name and gives the full path used in every later
  // message.
  const auto file = resolveNamedFile(folder, name);
  if (!file.isOk()) return Result<QString>::fail(file.error());
  // The size cap goes to the platform read, so an oversized file is refused before any byte is
  // loaded.
  const auto bytes = platform::readWholeFile(file.value().path, kMaxNamedFileBytes);
  if (!bytes.isOk()) {
    return Result<QString>::fail(QStringLiteral("could not read %1: %2").arg(file.value().path, bytes.error()));
  }
  return Result<QString>::ok(QString::fromUtf8(bytes.value()));
}

QString writeNamedFile(const QString& folder, const QString& name, const QString& data) {
  const auto file = resolveNamedFile(folder, name);
  if (!file.isOk()) return file.error();
  // The folder is made only after the name has passed, so a bad name never leaves a new empty
  // folder behind.
  const QString made = platform::makeFolders(folder);
  if (!made.isEmpty()) return QStringLiteral("could not make the folder %1: %2").arg(folder, made);
  const QString failed = platform::replaceFile(folder, temporaryNameFor(name), name, data.toUtf8());
  return failed.isEmpty() ? QString() : couldNotWrite(file.value().path, failed);
}

QString renameNamedFile(const QString& folder, const QString& from, const QString& to) {
  const auto source = resolveNamedFile(folder, from);
  if (!source.isOk()) return source.error();
  const QString problem = checkFileName(to);
  if (!problem.isEmpty()) return problem;

  const QString taken = QStringLiteral("there is already a file called %1").arg(to);
  // entryAt does not follow a link at the name, so a link at `to` counts as taken even if it
  // points at `from`.
  const auto target = platform::entryAt(folder, to);
  bool replace = false;
  if (target) {
    // On a case-blind file system a change of case finds the file itself at
    // the new name; anywhere else the name belongs to another file.
    const auto self = platform::entryAt(folder, from);
    const bool sameFile = self && self->device == target->device && self->inode == target->inode;
    // Example: renaming "Rig.json" to "rig.json" on a case-blind file system finds the same device
    // and inode at both names, so the rename may replace. Two hard links whose names differ by
    // more than case are still refused.
    if (!sameFile || !sameApartFromCase(from, to)) return taken;
    replace = true;
  }
  const auto failed = platform::renameInFolder(folder, from, to, replace);
  if (!failed) return {};
  // With replace false, renameInFolder checks and renames in one step where it can, so a file that
  // appears after entryAt still comes back as taken.
  if (failed->alreadyExists) return taken;
  return QStringLiteral("could not rename %1 to %2: %3").arg(from, to, failed->reason);
}

// The path is the user's own choice, so no name rules apply here and no folder is made; the
// temporary file goes beside the target.
QString writeChosenFile(const QString& path, const QByteArray& data) {
  const QFileInfo info(path);
  const QString failed = platform::replaceFile(info.absolutePath(), temporaryNameFor(info.fileName()),
                                               info.fileName(), data);
  return failed.isEmpty() ? QString() : couldNotWrite(path, failed);
}

}  // namespace rv
