#pragma once
// SIGTERM and SIGINT as a quit request on the window thread, so a signal ends
// the program the same orderly way as closing its window.

#include <QObject>

class QSocketNotifier;

namespace rv::platform {

class QuitSignals : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  ~QuitSignals() override;

  // Installs the handlers (once per process). False when they could not be.
  bool install();

 signals:
  void quitRequested();

 private:
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace rv::platform
