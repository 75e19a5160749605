/*
 * Reads the published manifest, compares dotted versions and checks the signed trusted comment of
 * a release. readManifest checks the JSON's shape, refuses a version older than the running one,
 * and picks this platform's entry. It also requires the package address to pass the update address
 * rule. signedReleaseProblem runs later with the comment taken from the signature. It checks the
 * version again and requires the comment to equal releaseTrustedComment for the offer's version
 * and file name.
 */
#include "update/update_manifest.h"

#include "update/update_config.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>

namespace rv {

namespace {

// toULongLong turns a non-numeric part into 0; callers are expected to pass text that
// isVersionText accepts.
QList<qulonglong> partsOf(const QString& version) {
  QList<qulonglong> parts;
  for (const QString& part : version.split(QLatin1Char('.'))) parts.append(part.toULongLong());
  return parts;
}

}  // namespace

bool isVersionText(const QString& version) {
  // One to four parts of one to nine digits each, so every part fits in qulonglong. "1.2.3.4.5",
  // "1..2" and "v1" are rejected.
  static const QRegularExpression pattern(QStringLiteral("^[0-9]{1,9}(\\.[0-9]{1,9}){0,3}$"));
  return pattern.match(version).hasMatch();
}

int compareVersions(const QString& a, const QString& b) {
  const QList<qulonglong> left = partsOf(a);
  const QList<qulonglong> right = partsOf(b);
  // The shorter list is padded with zeros, so "1.2" equals "1.2.0". The compare is numeric: "1.10"
  // against "1.9" compares 10 with 9 and returns 1.
  for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
    const qulonglong x = i < left.size() ? left[i] : 0;
    const qulonglong y = i < right.size() ? right[i] : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

Result<std::optional<UpdateOffer>> readManifest(const QByteArray& json, const QString& platform,
                                                const QString& runningVersion) {
  using Out = Result<std::optional<UpdateOffer>>;
  const auto unreadable = [](const QString& why) {
    return Out::fail(QStringLiteral("the update information is not readable (%1)").arg(why));
  };

  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return unreadable(QStringLiteral("not a JSON object"));
  const QJsonObject manifest = doc.object();

  const QJsonValue version = manifest.value(QStringLiteral("version"));
  if (!version.isString() || !isVersionText(version.toString())) return unreadable(QStringLiteral("no version"));
  // Notes and date are optional; when present they must be text or null.
  for (const char* field : {"notes", "date"}) {
    const QJsonValue value = manifest.value(QLatin1String(field));
    if (!value.isUndefined() && !value.isNull() && !value.isString()) {
      return unreadable(QStringLiteral("%1 is not text").arg(QLatin1String(field)));
    }
  }
  const QJsonValue platforms = manifest.value(QStringLiteral("platforms"));
  if (!platforms.isObject()) return unreadable(QStringLiteral("no platforms"));

  // Versions are compared before the platform lookup, so an older version is refused even when
  // this platform has no entry.
  const int newer = compareVersions(version.toString(), runningVersion);
  if (newer < 0) {
    return Out::fail(QStringLiteral("the update server offers version %1, which is older than this one (%2); it is not installed")
                         .arg(version.toString(), runningVersion));
  }
  // The running version itself is on offer, so there is nothing to install.
  if (newer == 0) return Out::ok(std::nullopt);
  const QJsonValue entry = platforms.toObject().value(platform);
  // A missing entry means no update for this platform, while an entry that is not an object is an
  // error.
  if (entry.isUndefined()) return Out::ok(std::nullopt);
  if (!entry.isObject()) return unreadable(QStringLiteral("the %1 package is not an object").arg(platform));

  const QJsonValue url = entry.toObject().value(QStringLiteral("url"));
  const QJsonValue signature = entry.toObject().value(QStringLiteral("signature"));
  if (!url.isString() || !signature.isString()) {
    return unreadable(QStringLiteral("the %1 package has no url or signature").arg(platform));
  }
  // The package address is held to the same strict parsing and address rule as the endpoint.
  const QUrl address(url.toString(), QUrl::StrictMode);
  if (!isAllowedUpdateUrl(address)) {
    return unreadable(QStringLiteral("the %1 package's address is not an HTTPS address").arg(platform));
  }
  // Notes and date that are absent or null become empty text in the offer.
  return Out::ok(UpdateOffer{version.toString(), manifest.value(QStringLiteral("notes")).toString(),
                             manifest.value(QStringLiteral("date")).toString(), address,
                             signature.toString().toUtf8()});
}

QByteArray releaseTrustedComment(const QString& version, const QString& packageFileName) {
  // The result is the fixed word, the version and the file name, separated by single spaces; for
  // version 0.3.7 and file a.tar.gz it ends in "0.3.7 a.tar.gz".
  return QStringLiteral("ravelle-dmx %1 %2").arg(version, packageFileName).toUtf8();
}

QString signedReleaseProblem(const QByteArray& trustedComment, const UpdateOffer& offer, const QString& runningVersion) {
  // The version is checked here again, independently of readManifest, so no offer can lead to a
  // downgrade or reinstall at this step.
  if (!isVersionText(offer.version) || compareVersions(offer.version, runningVersion) <= 0) {
    return QStringLiteral("version %1 is not newer than this one (%2); it is not installed")
        .arg(offer.version, runningVersion);
  }
  // fileName() is the last path segment of the URL, which binds the signature to the file actually
  // fetched.
  const QByteArray expected = releaseTrustedComment(offer.version, offer.url.fileName());
  if (trustedComment == expected) return {};
  // Only the first 120 bytes are shown, with whitespace and line breaks collapsed and an ellipsis
  // added when the comment was cut.
  constexpr qsizetype kShown = 120;
  QString named = QString::fromUtf8(trustedComment.left(kShown)).simplified();
  if (trustedComment.size() > kShown) named += QStringLiteral("…");
  return QStringLiteral("the signature is for another release (it names \"%1\", this update is \"%2\")")
      .arg(named, QString::fromUtf8(expected));
}

}  // namespace rv
