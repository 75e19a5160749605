#pragma once
// Unpacks a .tar.gz package into a folder, refusing anything that could
// reach outside it: absolute paths, "..", links of any kind and special
// files. Only plain files and folders are made, with modes of our choosing
// (0755 for folders and executables, 0644 for the rest).

#include <QString>

#include <cstdint>

namespace rv {

struct UnpackLimits {
  std::int64_t maxTotalBytes = std::int64_t{4} << 30;
  int maxEntries = 20000;
};

// Empty when the whole archive was unpacked into `into` (an existing, empty
// folder); else the reason. A refused archive may leave part of itself in
// `into`, never anywhere else.
QString unpackArchive(const QString& archivePath, const QString& into, UnpackLimits limits = {});

}  // namespace rv
