#pragma once
// The server's address drawn as a QR code, as the text of an SVG document:
// error correction M, a quiet zone of 4 modules, dark modules black on
// white, and modules just large enough for at least 180 x 180 pixels.

#include <QString>

namespace rv {

inline constexpr int kQrQuietModules = 4;
inline constexpr int kQrMinPixels = 180;

// Empty when the text cannot be encoded (far too long for a QR code).
QString qrSvg(const QString& text);

}  // namespace rv
