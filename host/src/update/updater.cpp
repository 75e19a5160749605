/*
 * Connects the update settings, UpdateFetch, manifest reading and the platform installer. check()
 * fetches the manifest into memory, reads it and keeps the offer. install() accepts only the
 * version of that kept offer. It checks the signature's trusted comment before downloading and
 * asks the installer for a folder. It streams the package to a file there, verifies the signature
 * over the file, then installs and asks for a restart. download_ and installDone_ together allow
 * only one install at a time. Any failure after the folder is prepared discards it.
 */
#include "update/updater.h"

#include "update/minisign.h"
#include "update/update_fetch.h"

#include <QFile>

#include <memory>

namespace rv {

Updater::Updater(UpdateConfig config, std::unique_ptr<platform::PackageInstaller> installer, UpdaterLimits limits,
                 QObject* parent)
    : QObject(parent), config_(std::move(config)), installer_(std::move(installer)), limits_(limits) {}

Updater::~Updater() {
  // An unfinished download is deleted, which aborts its request, and the prepared folder is thrown
  // away.
  if (download_) {
    delete download_;
    installer_->discard();
  }
}

void Updater::check(CheckDone done) {
  // Each check gets its own fetch with no sink, so the manifest body stays in memory, capped at
  // maxManifestBytes.
  auto* fetch = new UpdateFetch(network_, config_.endpoint, nullptr, {limits_.maxManifestBytes, limits_.stallMs}, this);
  connect(fetch, &UpdateFetch::finished, this, [this, fetch, done = std::move(done)](const QString& error) {
    // deleteLater because this runs inside the fetch's own finished signal.
    fetch->deleteLater();
    if (!error.isEmpty()) {
      done(Result<std::optional<UpdateOffer>>::fail(error));
      return;
    }
    const auto offer = readManifest(fetch->body(), config_.platform, config_.runningVersion);
    // While a download runs, it keeps the offer it started from.
    if (offer.isOk() && !download_) offer_ = offer.value();
    done(offer);
  });
}

void Updater::install(const QString& version, InstallEvent onEvent, InstallDone done) {
  // installDone_ stays set through download, verification and installing, so a second call is
  // refused until finishInstall runs.
  if (download_ || installDone_) {
    done(QStringLiteral("an update is already being installed"));
    return;
  }
  if (!offer_ || offer_->version != version) {
    done(QStringLiteral("version %1 is not on offer; check for updates again").arg(version));
    return;
  }
  const auto signature = parseMinisignSignature(offer_->signature);
  if (!signature.isOk()) {
    done(signature.error());
    return;
  }
  // This check needs no download, but the comment is only trusted once verifyMinisignFile passes
  // on the downloaded file.
  const QString notThisRelease =
      signedReleaseProblem(signature.value().trustedComment, *offer_, config_.runningVersion);
  if (!notThisRelease.isEmpty()) {
    done(notThisRelease);
    return;
  }
  // Failures before this step leave nothing to discard; every later failure goes through discard.
  const auto folder = installer_->prepare();
  if (!folder.isOk()) {
    done(folder.error());
    return;
  }

  const QString packagePath = folder.value() + QStringLiteral("/package.tar.gz");
  // The shared pointer keeps the file alive for the finished handler, which closes it, while the
  // fetch only holds a raw pointer.
  auto file = std::make_shared<QFile>(packagePath);
  // NewOnly makes the open fail if a package file already exists there, instead of overwriting or
  // appending to it.
  if (!file->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
    installer_->discard();
    done(QStringLiteral("could not write %1: %2").arg(packagePath, file->errorString()));
    return;
  }

  installDone_ = std::move(done);
  download_ = new UpdateFetch(network_, offer_->url, file.get(), {limits_.maxPackageBytes, limits_.stallMs}, this);
  connect(download_, &UpdateFetch::started, this, [onEvent](qint64 length) {
    QJsonObject data;
    if (length >= 0) data.insert(QStringLiteral("contentLength"), double(length));
    onEvent({{QStringLiteral("event"), QStringLiteral("Started")}, {QStringLiteral("data"), data}});
  });
  connect(download_, &UpdateFetch::received, this, [onEvent](qint64 bytes) {
    onEvent({{QStringLiteral("event"), QStringLiteral("Progress")},
             {QStringLiteral("data"), QJsonObject{{QStringLiteral("chunkLength"), double(bytes)}}}});
  });
  connect(download_, &UpdateFetch::finished, this,
          [this, file, packagePath, onEvent, key = config_.key, signature = signature.value()](const QString& error) {
            // download_ is cleared here so the destructor will not delete the fetch a second time
            // and discard a folder that is already being handled.
            download_->deleteLater();
            download_ = nullptr;
            // The file is closed before verification reads it back from disk.
            file->close();
            if (!error.isEmpty()) {
              finishInstall(error);
              return;
            }
            onEvent({{QStringLiteral("event"), QStringLiteral("Finished")}});
            const QString wrong = verifyMinisignFile(key, signature, packagePath);
            if (!wrong.isEmpty()) {
              finishInstall(wrong);
              return;
            }
            const auto program = installer_->install(packagePath, offer_->version);
            if (!program.isOk()) {
              finishInstall(program.error());
              return;
            }
            // The caller's done is answered with success before the restart signal is emitted.
            finishInstall({});
            emit restartRequested(program.value());
          });
}

void Updater::finishInstall(const QString& error) {
  if (!error.isEmpty()) installer_->discard();
  // done is moved out and cleared before it is called, so it runs at most once and may itself
  // start a new install without being refused.
  const InstallDone done = std::move(installDone_);
  installDone_ = nullptr;
  if (done) done(error);
}

}  // namespace rv
