/*
 * Builds a named web profile whose storage and cache live under the program's data and cache
 * folders, with the page scheme handler installed.
 */
#include "app/web_profile.h"

#include "app/page_scheme.h"
#include "platform/app_dirs.h"

#include <QWebEngineProfile>

namespace rv {

QWebEngineProfile* makeWebProfile(QObject* parent) {
  auto* profile = new QWebEngineProfile(QStringLiteral("ravelle-dmx"), parent);
  profile->setPersistentStoragePath(platform::appDataDir() + QStringLiteral("/web-profile"));
  profile->setCachePath(platform::appCacheDir() + QStringLiteral("/web-cache"));
  // The handler is parented to the profile and is deleted along with it.
  profile->installUrlSchemeHandler(kPageScheme, new PageSchemeHandler(profile));
  return profile;
}

}  // namespace rv
