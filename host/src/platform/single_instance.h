#pragma once
// The single-instance guard: the first copy of the program holds a lock in
// the per-user runtime folder and listens on a local socket beside it; a
// later copy finds the lock taken and asks the first, over that socket, to
// bring its window back.

#include "app/result.h"

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

namespace rv::platform {

class SingleInstance : public QObject {
  Q_OBJECT
 public:
  enum class Role { Primary, Secondary };

  explicit SingleInstance(QString folder, QObject* parent = nullptr);
  ~SingleInstance() override;

  // Takes the lock. Primary: this is the only copy, and it now listens for
  // later ones. Secondary: another copy is running. Fails with a text when
  // the lock or the socket cannot be made.
  Result<Role> claim();

  // For a secondary copy: asks the running one to show its window, waiting
  // a few seconds for it to answer. False when it could not be reached.
  bool askPrimaryToShow();

 signals:
  // A later copy was started; bring the main window back.
  void showRequested();

 private:
  QString lockPath() const;
  QString socketPath() const;

  QString folder_;
  int lockFd_ = -1;
  QLocalServer* server_ = nullptr;
};

}  // namespace rv::platform
