#pragma once
// Hands a checked update over to this system's way of installing it. The
// updater downloads into the folder prepare() gives, checks the signature,
// and only then calls install(); whatever went wrong before that, discard()
// leaves the running copy exactly as it was.

#include "app/result.h"

#include <QString>

#include <memory>

namespace rv::platform {

class PackageInstaller {
 public:
  virtual ~PackageInstaller() = default;

  // A fresh, empty folder to download the package into; an error when this
  // copy of the program cannot replace itself.
  virtual Result<QString> prepare() = 0;

  // Puts the package of that version in place of the running copy; the
  // program to start in place of this one.
  virtual Result<QString> install(const QString& packagePath, const QString& version) = 0;

  // Removes what an unfinished install left in the download folder.
  virtual void discard() = 0;
};

// The installer for the copy whose program lives in programDir.
std::unique_ptr<PackageInstaller> makePackageInstaller(const QString& programDir);

// Whether the copy whose program lives in programDir belongs to the system's
// package manager (installed from the Debian package), which updates it
// instead.
bool isSystemPackage(const QString& programDir);

// Removes what a finished or broken install left beside the copy whose
// program lives in programDir, but keeps the copy it replaced while the new
// one has not yet reached its page. Quiet when there is nothing.
void cleanUpAfterUpdate(const QString& programDir);

// The copy whose program lives in programDir, running as version, has
// reached its page: a new copy on trial is kept from then on.
void noteReachedPage(const QString& programDir, const QString& version);

// Runs program in place of this process: same process, same environment,
// none of this process's open files. Returns only when that failed, with why.
QString restartInto(const QString& program);

}  // namespace rv::platform
