/*
 * Forwards a page's update calls to Updater and turns its callbacks into signals keyed by the
 * request id. Each callback holds a QPointer to the channel, so a result arriving after the
 * channel is gone is dropped instead of emitted.
 */
#include "update/update_channel.h"

#include "app/json_text.h"
#include "update/updater.h"

#include <QJsonObject>
#include <QPointer>

namespace rv {

UpdateChannel::UpdateChannel(Updater& updater, QObject* parent) : QObject(parent), updater_(updater) {}

void UpdateChannel::check(const QString& id) {
  QPointer<UpdateChannel> self(this);
  // A failure answers with ok false and the error text; success answers with ok true and either
  // the offer's JSON text or "null" when no offer was found.
  updater_.check([self, id](const Result<std::optional<UpdateOffer>>& outcome) {
    if (!self) return;
    if (!outcome.isOk()) {
      emit self->answered(id, false, outcome.error());
      return;
    }
    const auto& offer = outcome.value();
    // The offer's notes go out under the key "body".
    const QJsonValue found = offer ? QJsonValue(QJsonObject{{QStringLiteral("version"), offer->version},
                                                            {QStringLiteral("body"), offer->notes},
                                                            {QStringLiteral("date"), offer->date}})
                                   : QJsonValue(QJsonValue::Null);
    emit self->answered(id, true, toJsonText(found));
  });
}

void UpdateChannel::install(const QString& id, const QString& version) {
  QPointer<UpdateChannel> self(this);
  updater_.install(
      version,
      [self, id](const QJsonObject& event) {
        // Each download event is passed on as JSON text under the install's id.
        if (self) emit self->progress(id, toJsonText(event));
      },
      [self, id](const QString& error) {
        if (!self) return;
        // An empty error means success, which is answered with the JSON text "null".
        if (error.isEmpty()) {
          emit self->answered(id, true, QStringLiteral("null"));
        } else {
          emit self->answered(id, false, error);
        }
      });
}

}  // namespace rv
