#pragma once
// Files that survive a power cut: a file is replaced by writing a temporary
// file beside it, flushing that to disk, renaming it over the old one and
// flushing the folder, so the old file or the new one is there afterwards,
// never a part of either. Also the folder operations the named files need.
// One implementation file per OS.
//
// Every failure is the system's reason as text (e.g. "Permission denied");
// the caller puts it into its own message.

#include "app/result.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace rv::platform {

// The longest file name, in bytes, that the file systems the program runs on
// hold in one folder entry.
inline constexpr int kMaxFileNameBytes = 255;

// Makes the folder and every missing parent. Empty when the folder is there
// afterwards, else the reason.
QString makeFolders(const QString& folder);

// Replaces folder/name with data by way of folder/tempName (a name that must
// not be in use for anything else). On failure the temporary file is removed
// and folder/name is as it was. Empty on success, else the reason.
QString replaceFile(const QString& folder, const QString& tempName, const QString& name, const QByteArray& data);

// The whole contents of a plain file (anything else, such as a pipe, is
// refused rather than waited on). A file longer than maxBytes is refused
// without being read, so a huge file cannot take the program's memory.
Result<QByteArray> readWholeFile(const QString& path, std::int64_t maxBytes);

struct FolderEntry {
  QByteArray name;         // the entry's name as stored, in bytes
  std::int64_t modifiedMs;  // last write, milliseconds since 1970-01-01 UTC (may be negative)
};

// The plain files of a folder, links to plain files included (folders, links
// to folders, broken links and special files left out), in no order. A
// folder that is not there yet lists as empty; one that is there but cannot
// be read (or an entry that cannot be looked at) fails with the reason, so
// that a listing never says a name is free when it could not tell.
Result<std::vector<FolderEntry>> listPlainFiles(const QString& folder);

// What is at a name in a folder, without following a link at the name.
struct EntryId {
  std::uint64_t device;
  std::uint64_t inode;
};
std::optional<EntryId> entryAt(const QString& folder, const QString& name);

// Renames from onto to in one folder. With replace false, fails with
// alreadyExists set when something is at to (checked and renamed in one step
// where the file system allows). Then flushes the folder. Empty on success,
// else the reason.
struct RenameFailure {
  QString reason;
  bool alreadyExists = false;
};
std::optional<RenameFailure> renameInFolder(const QString& folder, const QString& from, const QString& to,
                                            bool replace);

}  // namespace rv::platform
