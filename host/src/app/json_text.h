#pragma once
// Compact JSON text of any JSON value, scalars included (QJsonDocument only
// writes objects and arrays), and the reverse.

#include <QJsonValue>
#include <QString>

#include <optional>

namespace rv {

QString toJsonText(const QJsonValue& value);

// Reads any JSON value; nothing when the text is not JSON.
std::optional<QJsonValue> fromJsonText(const QString& text);

}  // namespace rv
