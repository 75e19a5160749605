#pragma once
// The updater as a page reaches it: one UpdateChannel per web view,
// published on that view's web channel as "updater". Calls answer by request
// id through answered(); an install's download events come through
// progress() under the same id.

#include <QObject>
#include <QString>

namespace rv {

class Updater;

class UpdateChannel : public QObject {
  Q_OBJECT
 public:
  UpdateChannel(Updater& updater, QObject* parent = nullptr);

  // Answers with the offer's JSON text {version, body, date}, or null.
  Q_INVOKABLE void check(const QString& id);
  // Answers null once the package is in place and the restart is on its way.
  Q_INVOKABLE void install(const QString& id, const QString& version);

 signals:
  void answered(const QString& id, bool ok, const QString& text);
  void progress(const QString& id, const QString& eventJson);

 private:
  Updater& updater_;
};

}  // namespace rv
