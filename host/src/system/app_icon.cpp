/*
 * Builds the application icon by painting it at run time: a dark rounded square, a blue beam that
 * fades downward, and a grey lamp. The shapes are laid out as fractions of the side, so the
 * drawing scales to each size given to the QIcon.
 */
#include "system/app_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace rv {

namespace {

// A moving head's beam on the window's dark background.
QPixmap drawIcon(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal s = size;
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(11, 14, 19));
  // The corner radius is 18% of the side; for example, 5.76 pixels at size 32.
  painter.drawRoundedRect(QRectF(0, 0, s, s), s * 0.18, s * 0.18);

  QPainterPath beam;
  beam.moveTo(s * 0.42, s * 0.22);
  beam.lineTo(s * 0.58, s * 0.22);
  beam.lineTo(s * 0.82, s * 0.86);
  beam.lineTo(s * 0.18, s * 0.86);
  beam.closeSubpath();
  // The gradient runs from the beam's top to its bottom, fading its alpha from 255 to 60.
  QLinearGradient light(0, s * 0.22, 0, s * 0.86);
  light.setColorAt(0, QColor(32, 168, 248, 255));
  light.setColorAt(1, QColor(32, 168, 248, 60));
  painter.setBrush(light);
  painter.drawPath(beam);

  painter.setBrush(QColor(205, 213, 220));
  // The lamp's centre sits just above the beam's top edge at 0.22, and its radius covers the
  // beam's narrow end.
  painter.drawEllipse(QPointF(s * 0.5, s * 0.2), s * 0.12, s * 0.12);
  return pixmap;
}

}  // namespace

QIcon appIcon() {
  QIcon icon;
  // Each size is painted separately, so QIcon can pick an exact match instead of scaling.
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) icon.addPixmap(drawIcon(size));
  return icon;
}

}  // namespace rv
