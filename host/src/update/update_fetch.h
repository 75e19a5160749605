#pragma once
// One GET for the updater: the manifest into memory or a package into a
// file. Every address it is sent to, redirects included, must pass the
// update address rule; the body is held to a size; a server that sends
// nothing for the stall time is given up on; a body shorter than its
// Content-Length counts as cut off.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;

namespace rv {

struct FetchLimits {
  qint64 maxBytes;
  int stallMs;
};

class UpdateFetch : public QObject {
  Q_OBJECT
 public:
  // Starts at once. The body goes to sink, or into body() when sink is null.
  UpdateFetch(QNetworkAccessManager& network, const QUrl& url, QIODevice* sink, FetchLimits limits,
              QObject* parent = nullptr);
  ~UpdateFetch() override;

  const QByteArray& body() const { return body_; }

 signals:
  // The server accepted the request; contentLength is -1 when not given.
  void started(qint64 contentLength);
  void received(qint64 bytes);
  // Once, at the end: an empty error when the whole body arrived.
  void finished(const QString& error);

 private:
  void onMetaData();
  void onReadyRead();
  void onFinished();
  void fail(const QString& error);

  QPointer<QNetworkReply> reply_;
  QIODevice* sink_;
  const FetchLimits limits_;
  QByteArray body_;
  QTimer stall_;
  qint64 contentLength_ = -1;
  qint64 count_ = 0;
  bool started_ = false;
  bool done_ = false;
};

}  // namespace rv
