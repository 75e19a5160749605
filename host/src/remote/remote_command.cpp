/*
 * Checks a client's JSON message against a fixed set of command shapes and builds a fresh object
 * holding only the allowed members, so extra members never reach the page. readRemoteCommand
 * parses the bytes and hands a top-level object to checkRemoteCommand. Scene ids are checked
 * character by character, and master values are rounded and clamped.
 */
#include "remote/remote_command.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QString>

#include <algorithm>
#include <cmath>

namespace rv {

namespace {

bool isSceneId(const QString& id) {
  // The length counts UTF-16 units; each unit must be an ASCII letter, digit, hyphen or
  // underscore, so "a b" and any non-ASCII id fail.
  if (id.isEmpty() || id.size() > kSceneIdMaxLength) return false;
  return std::all_of(id.begin(), id.end(), [](QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '_';
  });
}

// Halves go up, as the page's own rounding does; JSON carries no NaN or
// infinity, but a huge exponent still lands on an end of the range.
int masterLevel(double value) {
  // Examples: 127.5 gives 128, 127.4 gives 127, -3 clamps to 0 and 300 clamps to 255.
  const double rounded = std::floor(value + 0.5);
  return static_cast<int>(std::clamp(rounded, 0.0, 255.0));
}

}  // namespace

std::optional<QJsonObject> checkRemoteCommand(const QJsonObject& message) {
  const QJsonValue cmdValue = message.value(QLatin1String("cmd"));
  if (!cmdValue.isString()) return std::nullopt;
  const QString cmd = cmdValue.toString();
  // Commands that carry no members answer with this object, which holds cmd only.
  const QJsonObject bare{{QStringLiteral("cmd"), cmd}};

  if (cmd == QLatin1String("go") || cmd == QLatin1String("back") || cmd == QLatin1String("stop") ||
      cmd == QLatin1String("blackout")) {
    return bare;
  }
  if (cmd == QLatin1String("flash") || cmd == QLatin1String("fog") || cmd == QLatin1String("haze")) {
    const QJsonValue on = message.value(QLatin1String("on"));
    // A non-boolean on, such as 1 or "true", refuses the message.
    if (on.isBool()) return QJsonObject{{QStringLiteral("cmd"), cmd}, {QStringLiteral("on"), on}};
    // Haze alone may leave `on` out: the page then switches it over.
    if (cmd == QLatin1String("haze") && on.isUndefined()) return bare;
    return std::nullopt;
  }
  if (cmd == QLatin1String("scene")) {
    const QJsonValue id = message.value(QLatin1String("id"));
    if (!id.isString() || !isSceneId(id.toString())) return std::nullopt;
    return QJsonObject{{QStringLiteral("cmd"), cmd}, {QStringLiteral("id"), id}};
  }
  if (cmd == QLatin1String("master")) {
    const QJsonValue value = message.value(QLatin1String("value"));
    // Integers pass as well, because QJsonValue holds every JSON number as a double.
    if (!value.isDouble()) return std::nullopt;
    return QJsonObject{{QStringLiteral("cmd"), cmd}, {QStringLiteral("value"), masterLevel(value.toDouble())}};
  }
  return std::nullopt;
}

std::optional<QJsonObject> readRemoteCommand(const QByteArray& text) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
  // Parse errors, top-level arrays and bare values all give nothing.
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  return checkRemoteCommand(doc.object());
}

}  // namespace rv
