/*
 * Registers and serves the page's own address scheme. Addresses made by pageFileUrl and recognised
 * by isPageUrl are mapped by resourcePathFor to a resource under ":/web", and PageSchemeHandler
 * answers each GET with that resource's bytes and a content type picked by contentTypeFor. Any
 * request whose address fails the mapping is refused, never served from elsewhere.
 */
#include "app/page_scheme.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace rv {

void registerPageScheme() {
  QWebEngineUrlScheme scheme(kPageScheme);
  // Host syntax makes the engine parse "app" as the host, which is what isPageUrl compares
  // against.
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalAccessAllowed |
                  QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(scheme);
}

QUrl pageFileUrl(const QString& file) {
  return QUrl(QStringLiteral("%1://%2/%3").arg(QLatin1String(kPageScheme), QLatin1String(kPageHost), file));
}

bool isPageUrl(const QUrl& url) {
  return url.scheme() == QLatin1String(kPageScheme) && url.host() == QLatin1String(kPageHost);
}

QString resourcePathFor(const QUrl& url) {
  if (!isPageUrl(url)) return {};
  // Fully decoding first turns escapes such as "%2e%2e" into "..", so the checks below see them
  // and cannot be slipped past.
  QString path = url.path(QUrl::FullyDecoded);
  if (path.isEmpty() || path == QLatin1String("/")) path = QStringLiteral("/index.html");
  if (!path.startsWith('/')) return {};
  const QString clean = QDir::cleanPath(path);
  // cleanPath collapses ".", ".." and doubled slashes, so any path it would change is refused:
  // "/a/../b" cleans to "/b" and fails, while "/js/main.js" passes and maps to ":/web/js/main.js".
  if (clean != path || clean.contains(QLatin1String("/../")) || clean.startsWith(QLatin1String("/.."))) return {};
  return QStringLiteral(":/web") + clean;
}

QByteArray contentTypeFor(const QString& path) {
  static const QHash<QString, QByteArray> types{
      {"html", "text/html"},        {"js", "text/javascript"},   {"mjs", "text/javascript"},
      {"css", "text/css"},          {"json", "application/json"}, {"svg", "image/svg+xml"},
      {"png", "image/png"},         {"jpg", "image/jpeg"},        {"jpeg", "image/jpeg"},
      {"webp", "image/webp"},       {"ico", "image/x-icon"},      {"woff", "font/woff"},
      {"woff2", "font/woff2"},      {"ttf", "font/ttf"},          {"otf", "font/otf"},
      {"wasm", "application/wasm"}, {"txt", "text/plain"},        {"glb", "model/gltf-binary"},
      {"hdr", "application/octet-stream"},
  };
  // The suffix after the last dot is lowercased, so "Logo.PNG" gives image/png; no suffix or an
  // unknown one falls back to application/octet-stream.
  return types.value(QFileInfo(path).suffix().toLower(), "application/octet-stream");
}

void PageSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  // Only GET is served; the page's files are read-only.
  if (job->requestMethod() != "GET") {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  const QString path = resourcePathFor(job->requestUrl());
  if (path.isEmpty()) {
    // An empty path means resourcePathFor refused the address.
    job->fail(QWebEngineUrlRequestJob::UrlInvalid);
    return;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  // The job reads the buffer after this returns; it owns it from here.
  auto* buffer = new QBuffer(job);
  // The whole file is read into memory in one go before replying.
  buffer->setData(file.readAll());
  buffer->open(QIODevice::ReadOnly);
  job->reply(contentTypeFor(path), buffer);
}

}  // namespace rv
