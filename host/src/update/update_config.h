#pragma once
// Where updates come from and the key they must be signed with. Both are
// build settings; two environment variables override them for a club that
// publishes its own builds (and for tests):
//   RAVELLE_UPDATE_ENDPOINT  the manifest's address
//   RAVELLE_UPDATE_PUBKEY    the public key as 152 characters of base64
// Without an endpoint the program offers no updater at all.

#include "app/result.h"
#include "update/minisign.h"

#include <QProcessEnvironment>
#include <QString>
#include <QUrl>

#include <optional>

namespace rv {

struct UpdateConfig {
  QUrl endpoint;
  MinisignKey key;
  // Which package of the manifest this program takes, e.g. "linux-x86_64".
  QString platform;
  // The program's own version, compared against the published one.
  QString runningVersion;
};

// Update addresses are HTTPS; plain HTTP only to this machine (a local test
// server, a folder served on loopback).
bool isAllowedUpdateUrl(const QUrl& url);

// The platform name the manifest lists packages under for this program.
QString updatePlatformName();

// The configuration from the build settings and the environment: nothing
// when no endpoint is set, an error when a setting is unusable (the updater
// is then left out rather than run with a key or address it should not use).
Result<std::optional<UpdateConfig>> updateConfigFrom(const QProcessEnvironment& env, const QString& runningVersion);

}  // namespace rv
