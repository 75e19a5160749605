#include "platform/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace rv::platform {

// Qt keeps the rectangle of the window's client area, which it also sets
// back exactly (the window manager is asked to keep the client where it is
// put), so the frame's size never creeps into the saved figures.
QRect normalRect(const QWidget& window) {
  const QRect normal = window.normalGeometry();
  return normal.isValid() ? normal : window.geometry();
}

void setNormalRect(QWidget& window, const QRect& rect) { window.setGeometry(rect); }

QList<QRect> screenAreas() {
  QList<QRect> areas;
  if (QScreen* primary = QGuiApplication::primaryScreen()) areas.append(primary->availableGeometry());
  for (QScreen* screen : QGuiApplication::screens()) {
    if (screen != QGuiApplication::primaryScreen()) areas.append(screen->availableGeometry());
  }
  return areas;
}

}  // namespace rv::platform
