#pragma once
// Keeps the main window where the user left it and, with minimising to the
// tray switched on, hides it in the tray while everything keeps running.
//
// The placement is restored once before the window is first shown, and
// saved when the window loses focus, when it is closed, just before it is
// hidden in the tray and when Quit is chosen on the tray icon.

#include "system/tray.h"

#include <QList>
#include <QObject>
#include <QRect>
#include <QThreadPool>

class QWidget;

namespace rv {

class SystemState;

// A saved rectangle as it can be put back: unchanged while a fair part of it
// (enough to take hold of the window) lies on one of the screens' areas;
// otherwise, as when the screen it was on is gone, the same size (no larger
// than the primary area) in the middle of the primary area.
QRect keepOnScreen(const QRect& rect, const QList<QRect>& screenAreas);

class WindowKeeper : public QObject {
  Q_OBJECT
 public:
  WindowKeeper(QWidget& window, SystemState& state, QObject* parent = nullptr);
  ~WindowKeeper() override;

  // Puts the window, not shown yet, where the saved placement says.
  void restore();

  // Shows the window, un-minimised and focused, and takes the tray icon
  // away: the tray's Show, a left click on it, a second launch.
  void bringBack();

  // Writes the placement, unless the window is full screen or there is no
  // settings folder. Failures are not reported. The write happens off the
  // window thread (a flush to disk can stall for a long moment when the
  // disk is busy, and the window thread also runs the web view), in the
  // order asked; the last one is on disk before the keeper is gone.
  void savePlacement();

 signals:
  // Quit on the tray icon, after the placement was saved.
  void quitRequested();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void hideInTrayIfMinimised();

  QWidget& window_;
  SystemState& state_;
  Tray tray_;
  // Whether the window comes back maximised when it is un-minimised.
  bool restoresMaximized_ = false;
  // One thread, so placements reach the file in the order they were taken.
  QThreadPool writer_;
};

}  // namespace rv
