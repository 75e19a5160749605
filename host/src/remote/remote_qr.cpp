#include "remote/remote_qr.h"

#include <qrencode.h>

#include <memory>

namespace rv {

QString qrSvg(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  // Version 0 lets the encoder pick the smallest version that holds the data.
  std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
      QRcode_encodeData(static_cast<int>(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.constData()), 0,
                        QR_ECLEVEL_M),
      &QRcode_free);
  if (!code) return {};

  const int width = code->width;
  const int modules = width + 2 * kQrQuietModules;
  const int scale = (kQrMinPixels + modules - 1) / modules;
  const int pixels = modules * scale;

  // One rectangle per horizontal run of dark modules, in module units; the
  // viewBox scales them up.
  QString path;
  for (int y = 0; y < width; ++y) {
    for (int x = 0; x < width;) {
      if (!(code->data[y * width + x] & 1)) {
        ++x;
        continue;
      }
      int run = 1;
      while (x + run < width && (code->data[y * width + x + run] & 1)) ++run;
      path += QStringLiteral("M%1 %2h%3v1h-%3z").arg(x + kQrQuietModules).arg(y + kQrQuietModules).arg(run);
      x += run;
    }
  }

  return QStringLiteral(
             "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\" viewBox=\"0 0 %2 %2\" "
             "shape-rendering=\"crispEdges\"><rect width=\"%2\" height=\"%2\" fill=\"#ffffff\"/>"
             "<path fill=\"#000000\" d=\"%3\"/></svg>")
      .arg(pixels)
      .arg(modules)
      .arg(path);
}

}  // namespace rv
