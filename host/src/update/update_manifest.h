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
// version; nothing when it is not newer or has no package for this platform.
// An error when the manifest cannot be read.
Result<std::optional<UpdateOffer>> readManifest(const QByteArray& json, const QString& platform,
                                                const QString& runningVersion);

}  // namespace rv
