#pragma once
// The rules for the folders and names of the files the page keeps (rigs and
// scene sets): a name is refused, never altered, so the page always knows
// exactly which file it wrote. A name that passes is a bare "<name>.json" in
// the folder itself: no separator, no "..", no device name can take it
// anywhere else.

#include "app/result.h"

#include <QString>

namespace rv {

// The longest accepted name, in bytes of UTF-8.
inline constexpr int kMaxNameBytes = 250;

// Empty when the name may be used, else the text of the first rule it breaks.
QString checkFileName(const QString& name);

// Empty when the folder may be used, else why not: a blank one is "no folder
// chosen"; a folder must be a full path (a relative one would land wherever
// the program happened to start).
QString checkFolder(const QString& folder);

// A folder and a checked name joined.
struct NamedFile {
  QString folder;
  QString name;
  QString path;
};

// Checks the folder, then the name, and joins them.
Result<NamedFile> resolveNamedFile(const QString& folder, const QString& name);

// The name a file is written under before it replaces the real one: hidden,
// in the same folder, and never longer than a folder entry may be, however
// long the accepted name (then a shortened name with a hash of the whole
// name, so two long names that start alike never share one).
QString temporaryNameFor(const QString& name);

}  // namespace rv
