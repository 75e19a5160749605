/*
 * Validates folders and file names before any file is touched, and builds the temporary names that
 * writes go through. checkFileName applies its rules in a fixed order and reports the first one
 * broken. resolveNamedFile runs checkFolder first, then checkFileName, and joins the two only when
 * both pass. temporaryNameFor derives a hidden sibling name that stays within the platform's limit
 * for a folder entry.
 */
#include "files/file_names.h"

#include "platform/durable_files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QStringView>

#include <algorithm>

namespace rv {

namespace {

const QString kExtension = QStringLiteral(".json");
const QString kTempSuffix = QStringLiteral(".saving");

bool isForbidden(char16_t c) {
  // Control characters, NUL included, are refused along with the listed reserved characters.
  if (c < 0x20) return true;
  switch (c) {
    case u'"': case u'*': case u'/': case u':': case u'<': case u'>': case u'?': case u'\\': case u'|':
      return true;
    default:
      return false;
  }
}

// A name coming from outside may hold half of a surrogate pair, which no
// file system can store as it stands.
bool hasBrokenText(const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    // A high surrogate followed by a low one is a valid pair and both are skipped; any other
    // surrogate, lone or in reversed order, counts as broken.
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
      ++i;
    } else if (c.isSurrogate()) {
      return true;
    }
  }
  return false;
}

bool isDeviceName(const QString& name) {
  // The stem is the text before the first dot, upper-cased, so "con.json" and "Com1.backup.json"
  // both count as device names.
  const QString stem = name.section(QLatin1Char('.'), 0, 0).toUpper();
  static const QString kFixed[] = {QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                   QStringLiteral("NUL")};
  for (const QString& fixed : kFixed) {
    if (stem == fixed) return true;
  }
  return stem.size() == 4 && (stem.startsWith(QLatin1String("COM")) || stem.startsWith(QLatin1String("LPT"))) &&
         stem.at(3) >= QLatin1Char('0') && stem.at(3) <= QLatin1Char('9');
}

QString quoted(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

}  // namespace

QString checkFileName(const QString& name) {
  // The check is case-sensitive, so "rig.JSON" is refused.
  if (!name.endsWith(kExtension, Qt::CaseSensitive)) return QStringLiteral("the file name must end in .json");
  const QString base = name.left(name.size() - kExtension.size());
  // base is the name without ".json", so ".json" or "   .json" alone leaves nothing.
  if (base.trimmed().isEmpty()) return QStringLiteral("the file name is empty");
  if (hasBrokenText(name) || std::any_of(name.cbegin(), name.cend(), [](QChar c) { return isForbidden(c.unicode()); })) {
    return quoted(name) + QStringLiteral(" has a character a file name can't hold");
  }
  const auto edge = [](QChar c) { return c == QLatin1Char('.') || c == QLatin1Char(' '); };
  // base has a non-space character by now, so front and back exist.
  if (edge(base.front()) || edge(base.back())) {
    return quoted(name) + QStringLiteral(" can't start or end with a dot or a space");
  }
  if (isDeviceName(name)) return quoted(name) + QStringLiteral(" is a name Windows keeps for itself");
  // The limit counts the UTF-8 bytes of the whole name, extension included.
  if (name.toUtf8().size() > kMaxNameBytes) return QStringLiteral("the file name is too long");
  return {};
}

QString checkFolder(const QString& folder) {
  if (folder.trimmed().isEmpty()) return QStringLiteral("no folder chosen");
  // A NUL would cut the path short on its way to the system.
  if (folder.contains(QChar(0)) || hasBrokenText(folder) || !QDir::isAbsolutePath(folder)) {
    return QStringLiteral("the folder %1 is not a full path").arg(quoted(folder));
  }
  return {};
}

Result<NamedFile> resolveNamedFile(const QString& folder, const QString& name) {
  QString problem = checkFolder(folder);
  if (problem.isEmpty()) problem = checkFileName(name);
  if (!problem.isEmpty()) return Result<NamedFile>::fail(problem);
  // A trailing separator of either kind is reused, so "C:/Rigs/" and "a.json" give
  // "C:/Rigs/a.json" without a doubled slash.
  const QString path = folder.endsWith(QLatin1Char('/')) || folder.endsWith(QDir::separator())
                           ? folder + name
                           : folder + QDir::separator() + name;
  return Result<NamedFile>::ok({folder, name, path});
}

QString temporaryNameFor(const QString& name) {
  const QString plain = QLatin1Char('.') + name + kTempSuffix;
  // The plain form is "." + name + ".saving", used whenever it fits.
  if (plain.toUtf8().size() <= platform::kMaxFileNameBytes) return plain;

  const QString hash = QString::fromLatin1(
      QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256).toHex().left(12));
  // Room left for the kept part of the name: the limit minus the leading dot, the "~", the 12 hex
  // digits of the hash and ".saving".
  const int room = platform::kMaxFileNameBytes - 1 - 1 - hash.size() - kTempSuffix.size();
  // Whole characters only, so the shortened name is still valid text.
  QString kept;
  int bytes = 0;
  for (qsizetype i = 0; i < name.size();) {
    // A surrogate pair is taken or dropped whole.
    const qsizetype len = name.at(i).isHighSurrogate() && i + 1 < name.size() ? 2 : 1;
    const int size = static_cast<int>(QStringView(name).mid(i, len).toUtf8().size());
    // Stops at the first character that would overflow, so the kept text is always a prefix of the
    // name.
    if (bytes + size > room) break;
    kept += QStringView(name).mid(i, len);
    bytes += size;
    i += len;
  }
  return QLatin1Char('.') + kept + QLatin1Char('~') + hash + kTempSuffix;
}

}  // namespace rv
