#pragma once

#include <QObject>

class QWebEngineProfile;

namespace rv {

// The page's web profile: named and kept on disk in the program's data
// folder, so the page's local store survives a restart (Qt's default
// profile keeps nothing). Serves the page's own files. Every page using it
// must be deleted before it; deleting it flushes what is still unwritten.
QWebEngineProfile* makeWebProfile(QObject* parent = nullptr);

}  // namespace rv
