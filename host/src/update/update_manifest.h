#pragma once
// The manifest published at the update endpoint: a small JSON object
//   {"version": "0.3.7", "notes": "...", "date": "2026-05-01T18:00:00Z",
//    "platforms": {"linux-x86_64": {"url": "https://...", "signature": "..."}}}
// where each platform's signature is the whole text of minisign's .minisig
// file for that package.

#include "app/result.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace rv {

struct UpdateOffer {
  QString version;
  QString notes;
  QString date;
  QUrl url;
  QByteArray signature;
};

// Versions are dotted numbers ("0.3.7"); a missing part counts as 0.
bool isVersionText(const QString& version);
// Negative, zero or positive as a is older than, the same as or newer than b.
// Both must be version texts.
int compareVersions(const QString& a, const QString& b);

// What the manifest offers this platform when it is newer than the running
// version; nothing when it is the running version or has no package for this
// platform. An error when the manifest cannot be read or names an older
// version (a going back is never offered).
Result<std::optional<UpdateOffer>> readManifest(const QByteArray& json, const QString& platform,
                                                const QString& runningVersion);

// The trusted comment a release's signature carries, which binds the
// signature to one version and one package file:
//   "ravelle-dmx <version> <package file name>"
QByteArray releaseTrustedComment(const QString& version, const QString& packageFileName);

// Empty when the signature's trusted comment names the offer's version and
// the package file at its address, and that version is newer than the
// running one; else why the package is refused, fit to show after a dash.
// The comment itself is only trusted once the signature checks.
QString signedReleaseProblem(const QByteArray& trustedComment, const UpdateOffer& offer, const QString& runningVersion);

}  // namespace rv
