#pragma once
// Host events as the pages get them: captured from the real event bus on this
// (the test's window) thread.

#include "app/events.h"
#include "app/json_text.h"
#include "event_loop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <chrono>
#include <vector>

namespace rv::testing {

struct CapturedEvent {
  QString name;
  QJsonValue payload;
};

class EventCapture {
 public:
  explicit EventCapture(EventBus& bus) {
    QObject::connect(&bus, &EventBus::delivered, &receiver_, [this](const QString& name, const QString& json) {
      events_.push_back({name, fromJsonText(json).value_or(QJsonValue())});
    });
  }

  // Delivers what has been sent so far, and whatever comes within `span`.
  void pump(std::chrono::milliseconds span = std::chrono::milliseconds(0)) {
    QElapsedTimer timer;
    timer.start();
    do {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (timer.elapsed() < span.count());
  }

  // Pumps until `done()` or the timeout; returns whether it came true.
  template <typename Pred>
  bool pumpUntil(Pred done, std::chrono::milliseconds timeout) {
    return testing::pumpUntil(done, timeout);
  }

  std::vector<CapturedEvent> named(const QString& name) const {
    std::vector<CapturedEvent> out;
    for (const auto& e : events_) {
      if (e.name == name) out.push_back(e);
    }
    return out;
  }

  // Every serial-rx byte for `path`, in order, as text.
  std::string received(const QString& path) const {
    std::string text;
    for (const auto& e : named(QStringLiteral("serial-rx"))) {
      const QJsonObject payload = e.payload.toObject();
      if (payload.value(QStringLiteral("path")).toString() != path) continue;
      for (const auto& b : payload.value(QStringLiteral("data")).toArray()) text += static_cast<char>(b.toInt());
    }
    return text;
  }

  void clear() { events_.clear(); }

 private:
  QObject receiver_;
  std::vector<CapturedEvent> events_;
};

}  // namespace rv::testing
