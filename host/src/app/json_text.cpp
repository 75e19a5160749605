/*
 * Writes and reads single JSON values, scalars included, by wrapping them in a one-element array.
 */
#include "app/json_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace rv {

QString toJsonText(const QJsonValue& value) {
  if (value.isUndefined()) return QStringLiteral("null");
  const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
  // For example, 5 becomes "[5]", and mid(1, size - 2) strips the brackets, leaving "5".
  return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

std::optional<QJsonValue> fromJsonText(const QString& text) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson("[" + text.toUtf8() + "]", &error);
  if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1) return std::nullopt;
  return doc.array().at(0);
}

}  // namespace rv
