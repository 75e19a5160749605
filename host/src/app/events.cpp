#include "app/events.h"

#include "app/json_text.h"

#include <QCoreApplication>
#include <QEvent>

namespace rv {

namespace {

class HostEventPost : public QEvent {
 public:
  static QEvent::Type kind() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
  }

  HostEventPost(QString name, QString payloadJson)
      : QEvent(kind()), name(std::move(name)), payloadJson(std::move(payloadJson)) {}

  const QString name;
  const QString payloadJson;
};

}  // namespace

void EventBus::send(const QString& name, const QJsonValue& payload) {
  // Events go ahead of the window thread's ordinary queued work, so a beat
  // is not held up behind it on its way to the page.
  QCoreApplication::postEvent(this, new HostEventPost(name, toJsonText(payload)), Qt::HighEventPriority);
}

void EventBus::customEvent(QEvent* event) {
  if (event->type() != HostEventPost::kind()) return;
  const auto* post = static_cast<HostEventPost*>(event);
  emit delivered(post->name, post->payloadJson);
}

}  // namespace rv
