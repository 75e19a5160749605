/*
 * Turns the two settings files to and from JSON. Reading goes through objectOf, which accepts only
 * a well-formed top-level object, and int32Of, which accepts only whole numbers that fit an int.
 * Anything else gives the defaults for system settings and no placement at all. Writing builds the
 * text by hand, so member order and layout stay fixed, and placementJson writes exactly the
 * members readPlacement asks for.
 */
#include "system/settings_files.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cmath>
#include <limits>

namespace rv {

namespace {

constexpr int kCoordinateLimit = 100000;
constexpr int kMinWidth = 200;
constexpr int kMinHeight = 150;
constexpr int kSizeLimit = 100000;

// This gives nothing on a parse error, and also on valid JSON whose top level is an array or a
// scalar, so callers only ever look up members on an object.
std::optional<QJsonObject> objectOf(const QByteArray& json) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  return doc.object();
}

// A whole number that fits 32 bits; anything else is not one.
std::optional<int> int32Of(const QJsonValue& value) {
  // JSON numbers arrive as doubles: 12.0 passes as 12, 12.5 fails the trunc test, 3e9 fails the
  // range test, and the string "12" fails here.
  if (!value.isDouble()) return std::nullopt;
  const double d = value.toDouble();
  if (!std::isfinite(d) || std::trunc(d) != d) return std::nullopt;
  if (d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(d);
}

QByteArray boolText(bool b) { return b ? QByteArrayLiteral("true") : QByteArrayLiteral("false"); }

}  // namespace

bool isValidPlacement(const Placement& p) {
  const auto within = [](int v, int lo, int hi) { return v >= lo && v <= hi; };
  return within(p.x, -kCoordinateLimit, kCoordinateLimit) && within(p.y, -kCoordinateLimit, kCoordinateLimit) &&
         within(p.width, kMinWidth, kSizeLimit) && within(p.height, kMinHeight, kSizeLimit);
}

// Starts from the defaults and overrides a member only when it is present with the right type, so
// an unreadable file or "minimizeToTray": "yes" both leave it false.
SystemSettings readSystemSettings(const QByteArray& json) {
  SystemSettings settings;
  const auto obj = objectOf(json);
  if (!obj) return settings;
  const QJsonValue tray = obj->value(QStringLiteral("minimizeToTray"));
  if (tray.isBool()) settings.minimizeToTray = tray.toBool();
  return settings;
}

QByteArray systemSettingsJson(const SystemSettings& settings) {
  return "{\n  \"minimizeToTray\": " + boolText(settings.minimizeToTray) + "\n}\n";
}

std::optional<Placement> readPlacement(const QByteArray& json) {
  const auto obj = objectOf(json);
  if (!obj) return std::nullopt;
  const auto x = int32Of(obj->value(QStringLiteral("x")));
  const auto y = int32Of(obj->value(QStringLiteral("y")));
  const auto width = int32Of(obj->value(QStringLiteral("width")));
  const auto height = int32Of(obj->value(QStringLiteral("height")));
  const QJsonValue maximized = obj->value(QStringLiteral("maximized"));
  // A single missing or mistyped member discards the whole placement rather than mixing saved and
  // default values.
  if (!x || !y || !width || !height || !maximized.isBool()) return std::nullopt;
  const Placement placement{*x, *y, *width, *height, maximized.toBool()};
  // The range check comes after the typing: a width of 50 parses but is refused for being below
  // kMinWidth.
  if (!isValidPlacement(placement)) return std::nullopt;
  return placement;
}

QByteArray placementJson(const Placement& p) {
  return "{\n  \"x\": " + QByteArray::number(p.x) + ",\n  \"y\": " + QByteArray::number(p.y) +
         ",\n  \"width\": " + QByteArray::number(p.width) + ",\n  \"height\": " + QByteArray::number(p.height) +
         ",\n  \"maximized\": " + boolText(p.maximized) + "\n}\n";
}

// Example: "window.json" gives "window.json.tmp", and "settings", which has no dot, gives
// "settings.json.tmp". Only the last dot counts.
QString temporaryNameForSettings(const QString& fileName) {
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  return (dot < 0 ? fileName : fileName.left(dot)) + QStringLiteral(".json.tmp");
}

}  // namespace rv
