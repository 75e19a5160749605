#pragma once
// Host events: a name and a JSON payload, sent from any thread and delivered
// to every web view of the program on the window thread.

#include <QJsonValue>
#include <QObject>
#include <QString>

namespace rv {

class EventBus : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  // Safe from any thread. Every page interface connected to the bus gets the
  // event, in the order sent; with none connected it goes nowhere.
  void send(const QString& name, const QJsonValue& payload);

 signals:
  // Emitted on the bus's (the window) thread, the payload as JSON text.
  void delivered(const QString& name, const QString& payloadJson);

 protected:
  void customEvent(QEvent* event) override;
};

}  // namespace rv
