/*
 * Runs one HTTP GET for the updater and ends it with exactly one finished signal. The constructor
 * starts the request at once. The reply's signals then drive three steps: onMetaData checks the
 * status and announced length, onReadyRead counts the bytes and stores or writes them, and
 * onFinished decides the outcome. Qt may deliver readyRead or finished before metaDataChanged, so
 * each later step first runs the earlier ones. The started_ and done_ flags keep them from
 * repeating. Every error goes through fail(), which sets done_, stops the stall timer, aborts the
 * reply and reports the reason. Success reports an empty error.
 */
#include "update/update_fetch.h"

#include "update/update_config.h"

#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace rv {

namespace {

// The number of redirect hops Qt may follow; each hop is still checked by the redirected handler.
constexpr int kMaxRedirects = 5;

}  // namespace

UpdateFetch::UpdateFetch(QNetworkAccessManager& network, const QUrl& url, QIODevice* sink, FetchLimits limits,
                         QObject* parent)
    : QObject(parent), sink_(sink), limits_(limits) {
  stall_.setSingleShot(true);
  stall_.setInterval(limits.stallMs);
  // The timer is single-shot and restarts on each metadata change and each chunk. It therefore
  // measures silence, not the total download time.
  connect(&stall_, &QTimer::timeout, this, [this] { fail(QStringLiteral("the update server stopped answering")); });

  if (!isAllowedUpdateUrl(url)) {
    // The failure is deferred to the event loop so the caller can connect to finished after the
    // constructor returns. A signal emitted inside the constructor would reach no one.
    QTimer::singleShot(0, this, [this] { fail(QStringLiteral("the address is not an HTTPS address")); });
    return;
  }
  QNetworkRequest request(url);
  // With this policy Qt waits for redirectAllowed before following a hop, so no request reaches an
  // address that fails the rule.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
  request.setMaximumRedirectsAllowed(kMaxRedirects);
  // Packages are compressed already; a cached or re-encoded copy is not
  // what was signed.
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  // Asking for identity encoding keeps the counted and written bytes equal to the signed package
  // bytes.
  request.setRawHeader("Accept-Encoding", "identity");
  reply_ = network.get(request);
  connect(reply_, &QNetworkReply::redirected, this, [this](const QUrl& to) {
    if (isAllowedUpdateUrl(to)) {
      // Emitting the reply's own signal is how the user-verified policy is told to go on.
      emit reply_->redirectAllowed();
    } else {
      fail(QStringLiteral("the update server sent the request on to an address that is not HTTPS"));
    }
  });
  connect(reply_, &QNetworkReply::metaDataChanged, this, &UpdateFetch::onMetaData);
  connect(reply_, &QNetworkReply::readyRead, this, &UpdateFetch::onReadyRead);
  connect(reply_, &QNetworkReply::finished, this, &UpdateFetch::onFinished);
  stall_.start();
}

// reply_ is a QPointer, so it is null if fail() already disposed of the reply. Disconnecting first
// keeps the aborted reply's signals away from this object while it is being destroyed.
UpdateFetch::~UpdateFetch() {
  if (reply_) {
    reply_->disconnect(this);
    reply_->abort();
    reply_->deleteLater();
  }
}

void UpdateFetch::onMetaData() {
  if (done_ || started_) return;
  stall_.start();
  const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // No status is known yet; a later metadata change or readyRead tries again.
  if (!status.isValid()) return;
  const int code = status.toInt();
  if (code >= 300 && code < 400) return;  // a redirect; the next answer counts
  if (code != 200) {
    const QString reason = reply_->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    fail(QStringLiteral("the update server answered %1 %2").arg(code).arg(reason).trimmed());
    return;
  }
  const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
  // -1 means no length was announced. For example, with maxBytes 262144 a Content-Length of 300000
  // fails here, before any body is read.
  contentLength_ = length.isValid() ? length.toLongLong() : -1;
  if (contentLength_ > limits_.maxBytes) {
    // Shifting by 20 gives whole megabytes, e.g. 1<<30 shows as 1024.
    fail(QStringLiteral("the download is larger than %1 MB").arg(limits_.maxBytes >> 20));
    return;
  }
  started_ = true;
  emit started(contentLength_);
}

void UpdateFetch::onReadyRead() {
  if (done_) return;
  // Running the status check first means no byte of a non-200 answer is ever accepted.
  if (!started_) onMetaData();
  if (done_ || !started_) return;
  stall_.start();
  const QByteArray chunk = reply_->readAll();
  if (chunk.isEmpty()) return;
  count_ += chunk.size();
  // Both limits count: with Content-Length 100, receiving 120 bytes fails even though that is far
  // below maxBytes.
  if (count_ > limits_.maxBytes || (contentLength_ >= 0 && count_ > contentLength_)) {
    fail(QStringLiteral("the download is larger than it should be"));
    return;
  }
  if (sink_) {
    if (sink_->write(chunk) != chunk.size()) {
      fail(QStringLiteral("could not write the download: %1").arg(sink_->errorString()));
      return;
    }
  } else {
    body_ += chunk;
  }
  emit received(chunk.size());
}

void UpdateFetch::onFinished() {
  if (done_) return;
  if (!started_) onMetaData();
  if (done_) return;
  // Drains any bytes still unread before deciding whether the body is complete.
  if (started_) onReadyRead();
  if (done_) return;
  // The cut-off check comes before the network error, so a short body is reported as cut off
  // whatever error ended it.
  if (started_ && contentLength_ >= 0 && count_ < contentLength_) {
    fail(QStringLiteral("the download was cut off"));
  } else if (reply_->error() != QNetworkReply::NoError) {
    fail(QStringLiteral("could not reach the update server: %1").arg(reply_->errorString()));
  } else if (!started_) {
    fail(QStringLiteral("the update server sent no answer"));
  } else {
    done_ = true;
    stall_.stop();
    emit finished(QString());
  }
}

void UpdateFetch::fail(const QString& error) {
  if (done_) return;
  done_ = true;
  stall_.stop();
  if (reply_) {
    reply_->disconnect(this);
    reply_->abort();
    reply_->deleteLater();
  }
  emit finished(error);
}

}  // namespace rv
