#pragma once
// What the crash-safety writer writes: files whose every generation is a
// different length and pattern, with its number at both ends, so a file cut
// short or mixed from two writes never passes for a whole one.

#include "files/file_names.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace rv::crashtest {

// Among them the longest name the rules accept, and a long one in
// three-byte characters, whose temporary names are the shortened kind.
inline QStringList fileNames() {
  return {QStringLiteral("Main hall.json"), QString(kMaxNameBytes - 5, QLatin1Char('L')) + QStringLiteral(".json"),
          QString(80, QChar(0x20AC)) + QStringLiteral("(2).json"), QStringLiteral("Scenes.json")};
}

inline QString contents(std::uint64_t generation) {
  const QString mark = QString::number(generation);
  // 40 to 400 KiB: far more than one page of the page cache.
  const int size = 40 * 1024 + static_cast<int>((generation * 7919) % (360 * 1024));
  QString body(size, QLatin1Char('x'));
  for (int i = 0; i < size; i += 64) body[i] = QLatin1Char('a' + static_cast<char>((generation + i / 64) % 26));
  return QStringLiteral("{\"generation\": %1, \"body\": \"").arg(mark) + body +
         QStringLiteral("\", \"end\": %1}\n").arg(mark);
}

// The generation a file holds when it is exactly one whole generation.
inline std::optional<std::uint64_t> wholeGeneration(const QString& text) {
  const QString prefix = QStringLiteral("{\"generation\": ");
  if (!text.startsWith(prefix)) return std::nullopt;
  bool ok = false;
  const std::uint64_t generation = text.mid(prefix.size(), text.indexOf(QLatin1Char(','), prefix.size()) - prefix.size())
                                       .toULongLong(&ok);
  if (!ok || text != contents(generation)) return std::nullopt;
  return generation;
}

}  // namespace rv::crashtest
