#pragma once
// The page interface's host side: one HostChannel per web view, published on
// that view's web channel as "host". Calls arrive through invoke() and are
// answered by request id through reply(); host events go out through event().

#include <QJsonObject>
#include <QObject>
#include <QString>

class QWebEnginePage;

namespace rv {

class CommandTable;
class EventBus;
class Updater;

class HostChannel : public QObject {
  Q_OBJECT
 public:
  // Calls are made on behalf of the window labelled `windowLabel`.
  HostChannel(const CommandTable& commands, EventBus& events, QString windowLabel = {}, QObject* parent = nullptr);

  // raw tells a raw body (a Latin-1 string: byte n is char code n) from JSON
  // arguments (the JSON text of the argument object).
  Q_INVOKABLE void invoke(const QString& id, const QString& name, bool raw, const QString& body,
                          const QJsonObject& headers);

 signals:
  // text is the result's JSON text when ok, else the error text.
  void reply(const QString& id, bool ok, const QString& text);
  void event(const QString& name, const QString& payloadJson);

 private:
  const CommandTable& commands_;
  const QString windowLabel_;
};

// Gives a page the page interface: a web channel carrying its HostChannel,
// the events of the bus, and the script that installs window.__rvHost (with
// windowLabel, invoke and listen) before any script of the page runs. With
// an updater the page gets `__rvHost.updater` as well.
void attachPageInterface(QWebEnginePage& page, const QString& windowLabel, const CommandTable& commands,
                         EventBus& events, Updater* updater = nullptr);

// Installs window.__rvHost in the document the page shows now. A page that
// window.open made starts with a document its opener created before the
// host knew the page, so the document-creation script never ran in it.
void installPageInterfaceNow(QWebEnginePage& page, const QString& windowLabel);

}  // namespace rv
