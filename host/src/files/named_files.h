#pragma once
// The named files of a folder: list, read, write and rename, with the texts
// the page shows when one fails. Each is safe to run on any thread; none
// coordinates with another (the page never writes one file twice at once).

#include "app/result.h"

#include <QJsonArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace rv {

struct ListedFile {
  QString name;
  std::int64_t modifiedMs;  // last write, milliseconds since 1970-01-01 UTC
};

// The most a named file may hold to be read: far beyond any rig or scene
// set, far below what would take the program's memory.
inline constexpr std::int64_t kMaxNamedFileBytes = 16 * 1024 * 1024;

// Every plain file of the folder whose name is valid text and passes the name
// rules, newest first, equal times by name in byte order. Files dated before
// 1970 are left out. A folder that is not there yet lists as empty; one that
// cannot be read is an error, never an empty list, since the page takes a
// name missing from the list as free to write.
Result<std::vector<ListedFile>> listNamedFiles(const QString& folder);
QJsonArray toJson(const std::vector<ListedFile>& files);

// The file's text. A file over kMaxNamedFileBytes is refused unread.
Result<QString> readNamedFile(const QString& folder, const QString& name);

// Makes the folder if needed and replaces the file whole. Empty on success,
// else the error text.
QString writeNamedFile(const QString& folder, const QString& name, const QString& data);

// Renames from to to in the folder. Never replaces another file: only the
// same file under a name that differs in letter case counts as free. Empty
// on success, else the error text.
QString renameNamedFile(const QString& folder, const QString& from, const QString& to);

// Writes bytes to a path of the user's choosing (the save dialog's answer)
// through the same temporary file and replace. Empty on success, else the
// error text.
QString writeChosenFile(const QString& path, const QByteArray& data);

}  // namespace rv
