/*
 * Builds the updater's settings from environment variables that override compile-time defaults. It
 * checks the endpoint against a rule that allows HTTPS anywhere and plain HTTP only to this
 * machine; the fetch and manifest code reuse the same rule. It parses the public key and adds this
 * build's platform name and the running version. A blank endpoint means no updater; a bad address
 * or key is an error.
 */
#include "update/update_config.h"

#include <QHostAddress>
#include <QSysInfo>

#ifndef RAVELLE_UPDATE_ENDPOINT
#define RAVELLE_UPDATE_ENDPOINT ""
#endif
#ifndef RAVELLE_UPDATE_PUBKEY
#define RAVELLE_UPDATE_PUBKEY ""
#endif

namespace rv {

bool isAllowedUpdateUrl(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("https")) return true;
  if (scheme != QLatin1String("http")) return false;
  if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  const QHostAddress address(url.host());
  return !address.isNull() && address.isLoopback();
}

QString updatePlatformName() {
  // For example "linux" and "x86_64" give "linux-x86_64". This is the architecture the program was
  // built for, not the CPU it runs on.
  return QSysInfo::kernelType() + QLatin1Char('-') + QSysInfo::buildCpuArchitecture();
}

Result<std::optional<UpdateConfig>> updateConfigFrom(const QProcessEnvironment& env, const QString& runningVersion) {
  using Out = Result<std::optional<UpdateConfig>>;
  // A variable that is present wins over the build setting even when blank, so setting it blank
  // switches the updater off.
  const QString endpointText = env.contains(QStringLiteral("RAVELLE_UPDATE_ENDPOINT"))
                                   ? env.value(QStringLiteral("RAVELLE_UPDATE_ENDPOINT"))
                                   : QStringLiteral(RAVELLE_UPDATE_ENDPOINT);
  const QString keyText = env.contains(QStringLiteral("RAVELLE_UPDATE_PUBKEY"))
                              ? env.value(QStringLiteral("RAVELLE_UPDATE_PUBKEY"))
                              : QStringLiteral(RAVELLE_UPDATE_PUBKEY);
  if (endpointText.trimmed().isEmpty()) return Out::ok(std::nullopt);

  // Strict mode refuses malformed text instead of repairing it into some other address.
  const QUrl endpoint(endpointText.trimmed(), QUrl::StrictMode);
  if (!isAllowedUpdateUrl(endpoint)) {
    return Out::fail(QStringLiteral("the update address %1 is not an HTTPS address (plain HTTP only on this machine)")
                         .arg(endpointText.trimmed()));
  }
  // Once an endpoint is set, a key that does not parse is an error and never a silent "no
  // updater".
  const auto key = parseMinisignPublicKey(keyText.trimmed());
  if (!key.isOk()) return Out::fail(key.error());
  return Out::ok(UpdateConfig{endpoint, key.value(), updatePlatformName(), runningVersion});
}

}  // namespace rv
