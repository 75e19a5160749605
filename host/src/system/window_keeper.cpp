/*
 * Watches the main window through an event filter. A state change records whether un-minimising
 * brings the window back maximised, or, when it is minimised, schedules the check that may hide it
 * in the tray. Losing focus and closing save the placement. Placements are taken on the window
 * thread and written by a one-thread pool, which the destructor waits for. The tray's Show and
 * left click lead to bringBack, which removes the icon again.
 */
#include "system/window_keeper.h"

#include "platform/window_placement.h"
#include "system/system_state.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindowStateChangeEvent>

namespace rv {

namespace {

// Enough of the window on a screen to take hold of it and drag it back.
constexpr int kMinVisibleWidth = 100;
constexpr int kMinVisibleHeight = 50;

}  // namespace

QRect keepOnScreen(const QRect& rect, const QList<QRect>& screenAreas) {
  // With no screens known, the rectangle is kept as it is.
  if (screenAreas.isEmpty()) return rect;
  for (const QRect& area : screenAreas) {
    const QRect seen = area.intersected(rect);
    // Example with one area of 0,0 1920x1080: a 400x300 window at 1850,0 shows only 70 pixels of
    // width there, so it is moved; at 1800,0 it shows 120 and stays.
    if (seen.width() >= kMinVisibleWidth && seen.height() >= kMinVisibleHeight) return rect;
  }
  const QRect& primary = screenAreas.front();
  // A 3000x2000 rectangle on a 1920x1080 primary area becomes 1920x1080, centred, filling that
  // area.
  QRect moved(QPoint(), rect.size().boundedTo(primary.size()));
  moved.moveCenter(primary.center());
  return moved;
}

WindowKeeper::WindowKeeper(QWidget& window, SystemState& state, QObject* parent)
    : QObject(parent), window_(window), state_(state) {
  writer_.setMaxThreadCount(1);
  window_.installEventFilter(this);
  connect(&tray_, &Tray::showRequested, this, &WindowKeeper::bringBack);
  connect(&tray_, &Tray::quitRequested, this, [this] {
    savePlacement();
    emit quitRequested();
  });
}

WindowKeeper::~WindowKeeper() {
  window_.removeEventFilter(this);
  writer_.waitForDone();
}

void WindowKeeper::restore() {
  const auto placement = state_.savedPlacement();
  if (!placement) return;
  // The saved rectangle is the normal one, and maximising is applied after it so that
  // un-maximising returns to it.
  platform::setNormalRect(window_, keepOnScreen(placement->rect(), platform::screenAreas()));
  if (placement->maximized) {
    window_.setWindowState(window_.windowState() | Qt::WindowMaximized);
    restoresMaximized_ = true;
  }
}

void WindowKeeper::bringBack() {
  window_.setWindowState(window_.windowState() & ~Qt::WindowMinimized);
  window_.show();
  window_.raise();
  window_.activateWindow();
  tray_.remove();
}

void WindowKeeper::savePlacement() {
  if (window_.isFullScreen()) return;
  const QRect rect = platform::normalRect(window_);
  // A minimised window that was maximised before it was minimised still saves as maximised.
  const bool maximized = window_.isMaximized() || (window_.isMinimized() && restoresMaximized_);
  const Placement placement{rect.x(), rect.y(), rect.width(), rect.height(), maximized};
  // The placement is copied into the task; only the SystemState reference is shared with the
  // writer thread.
  writer_.start([&state = state_, placement] { state.savePlacement(placement); });
}

bool WindowKeeper::eventFilter(QObject* watched, QEvent* event) {
  if (watched != &window_) return false;
  switch (event->type()) {
    case QEvent::WindowStateChange: {
      const Qt::WindowStates now = window_.windowState();
      if (!(now & Qt::WindowMinimized)) {
        // Only non-minimised states update the flag, so the value from just before minimising
        // survives.
        restoresMaximized_ = now.testFlag(Qt::WindowMaximized);
      } else {
        // The window may only be hidden once the state change has gone
        // through.
        QTimer::singleShot(0, this, &WindowKeeper::hideInTrayIfMinimised);
      }
      break;
    }
    case QEvent::ActivationChange:
      if (!window_.isActiveWindow()) savePlacement();
      break;
    case QEvent::Close:
      savePlacement();
      break;
    default:
      break;
  }
  return false;
}

void WindowKeeper::hideInTrayIfMinimised() {
  // Checked again when the timer fires, since the window may have been restored, or the setting
  // switched off, in between.
  if (!state_.settings().minimizeToTray || !window_.isMinimized() || !window_.isVisible()) return;
  savePlacement();
  // Without a tray the window stays minimised where the user can find it.
  if (tray_.show()) window_.hide();
}

}  // namespace rv
