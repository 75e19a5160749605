#pragma once
// Where a top-level window is on screen, read and set in units that come
// back unchanged, and the screens it may be put on. One implementation
// file per OS.

#include <QList>
#include <QRect>

class QWidget;

namespace rv::platform {

// The window's normal (restored) rectangle, also while it is maximised or
// minimised.
QRect normalRect(const QWidget& window);

// Gives a window that is not shown yet its normal rectangle.
void setNormalRect(QWidget& window, const QRect& rect);

// The areas of the screens present that windows may use, the primary first.
QList<QRect> screenAreas();

}  // namespace rv::platform
