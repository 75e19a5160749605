#include "platform/single_instance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace rv::platform {

namespace {

constexpr char kShow[] = "show\n";
constexpr char kShown[] = "ok\n";

}  // namespace

SingleInstance::SingleInstance(QString folder, QObject* parent) : QObject(parent), folder_(std::move(folder)) {}

SingleInstance::~SingleInstance() {
  if (server_) server_->close();
  if (lockFd_ >= 0) close(lockFd_);
}

QString SingleInstance::lockPath() const { return folder_ + QStringLiteral("/instance.lock"); }

QString SingleInstance::socketPath() const { return folder_ + QStringLiteral("/instance.sock"); }

Result<SingleInstance::Role> SingleInstance::claim() {
  using R = Result<Role>;
  // Close-on-exec, so the web engine's helper processes never hold the lock
  // after this process has gone. The kernel drops the lock when we exit,
  // however that happens, so a crash never leaves a stale guard.
  const QByteArray path = lockPath().toLocal8Bit();
  lockFd_ = open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lockFd_ < 0) {
    return R::fail(QStringLiteral("could not open %1: %2").arg(lockPath(), QString::fromLocal8Bit(std::strerror(errno))));
  }
  if (flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return R::ok(Role::Secondary);
    return R::fail(QStringLiteral("could not lock %1: %2").arg(lockPath(), QString::fromLocal8Bit(std::strerror(errno))));
  }

  // Holding the lock, any socket file left here is a dead copy's.
  QLocalServer::removeServer(socketPath());
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(socketPath())) {
    return R::fail(QStringLiteral("could not listen on %1: %2").arg(socketPath(), server_->errorString()));
  }
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* peer = server_->nextPendingConnection()) {
      connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
      connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
        while (peer->canReadLine()) {
          if (peer->readLine() == kShow) {
            emit showRequested();
            peer->write(kShown);
          }
        }
      });
    }
  });
  return R::ok(Role::Primary);
}

bool SingleInstance::askPrimaryToShow() {
  // The running copy may still be starting: it takes the lock a moment
  // before it listens.
  for (int attempt = 0; attempt < 30; ++attempt) {
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (socket.waitForConnected(1000)) {
      socket.write(kShow);
      if (!socket.waitForBytesWritten(1000)) return false;
      while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(3000)) return false;
      }
      return socket.readLine() == kShown;
    }
    QThread::msleep(100);
  }
  return false;
}

}  // namespace rv::platform
