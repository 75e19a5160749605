#pragma once
// The updater: asks the endpoint whether a newer version is published,
// downloads its package, checks the package against the key the program
// carries and hands it to the installer. Nothing is installed unless the
// page asks for that exact version, and nothing downloaded is unpacked, let
// alone run, before its signature checks.
//
// Lives on the window thread; the network work is asynchronous there.

#include "app/result.h"
#include "platform/package_installer.h"
#include "update/update_config.h"
#include "update/update_manifest.h"

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace rv {

class UpdateFetch;

struct UpdaterLimits {
  qint64 maxManifestBytes = 256 * 1024;
  qint64 maxPackageBytes = qint64{1} << 30;
  // How long a server may send nothing before it is given up on.
  int stallMs = 30000;
};

class Updater : public QObject {
  Q_OBJECT
 public:
  using CheckDone = std::function<void(const Result<std::optional<UpdateOffer>>&)>;
  // Started {contentLength} (left out when unknown), Progress {chunkLength}
  // for each piece, then Finished.
  using InstallEvent = std::function<void(const QJsonObject& event)>;
  // Empty when the package is in place and the restart is asked for.
  using InstallDone = std::function<void(const QString& error)>;

  Updater(UpdateConfig config, std::unique_ptr<platform::PackageInstaller> installer, UpdaterLimits limits = {},
          QObject* parent = nullptr);
  ~Updater() override;

  void check(CheckDone done);
  // Installs the update of that version found by the last check.
  void install(const QString& version, InstallEvent onEvent, InstallDone done);

 signals:
  // The package is in place: the program should end in order and start
  // `program` in its stead.
  void restartRequested(const QString& program);

 private:
  void finishInstall(const QString& error);

  UpdateConfig config_;
  std::unique_ptr<platform::PackageInstaller> installer_;
  const UpdaterLimits limits_;
  QNetworkAccessManager network_;
  std::optional<UpdateOffer> offer_;
  QPointer<UpdateFetch> download_;
  InstallDone installDone_;
};

}  // namespace rv
