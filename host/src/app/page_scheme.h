#pragma once
// Serves the page's files, packed into the program as resources under
// ":/web", to the web views at ravelle://app/... . A scheme of our own (not
// qrc:) gives the page a real origin, so its local store is kept, and it is
// marked CORS-enabled so ES modules load from it.

#include <QString>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

namespace rv {

inline constexpr char kPageScheme[] = "ravelle";
inline constexpr char kPageHost[] = "app";

// Registers the scheme with the web engine; must run before the application
// object exists.
void registerPageScheme();

// The address of one of the page's files, e.g. ravelle://app/index.html
QUrl pageFileUrl(const QString& file);

// True for addresses inside the page's own files.
bool isPageUrl(const QUrl& url);

// The resource path serving a page address, or empty when the address is not
// one of the page's (another host, or a path climbing out of the folder).
QString resourcePathFor(const QUrl& url);

// The content type sent for a file, by its extension.
QByteArray contentTypeFor(const QString& path);

class PageSchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
  void requestStarted(QWebEngineUrlRequestJob* job) override;
};

}  // namespace rv
