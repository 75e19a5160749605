#pragma once

#include <QString>

namespace rv {

// The script injected at document creation into the main world of a web
// view: Qt's web channel client (kept private to the script) and the global
// window.__rvHost built on it. windowLabel names the view's window;
// withUpdater adds the updater (`__rvHost.updater`), which the page's
// channel must then carry as "updater"; systemPackage tells the page that
// this copy is the system's package manager's to update
// (`__rvHost.updater.systemPackage`).
QString pageInterfaceScript(const QString& windowLabel, bool withUpdater = false, bool systemPackage = false);

}  // namespace rv
