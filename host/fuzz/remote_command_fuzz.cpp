// libFuzzer target for the remote command checker: whatever text a client
// sends, what comes out is nothing or exactly one of the command shapes, with
// only that shape's members and its values in range, and checking it again
// gives it back unchanged.

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "remote/remote_command.h"

namespace {

// Prints the broken rule with the command as compact JSON, then aborts so libFuzzer keeps the
// input as a crash.
void fail(const char* what, const QJsonObject& command) {
  std::fprintf(stderr, "invariant broken: %s %s\n", what,
               QJsonDocument(command).toJson(QJsonDocument::Compact).constData());
  std::abort();
}

// A scene id has 1 to kSceneIdMaxLength UTF-16 code units, each an ASCII letter, digit, hyphen or
// underscore: "intro_2" passes, "" and "a b" fail.
bool isSceneId(const QString& id) {
  if (id.isEmpty() || id.size() > rv::kSceneIdMaxLength) return false;
  for (QChar c : id) {
    const char16_t u = c.unicode();
    const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '_';
    if (!ok) return false;
  }
  return true;
}

// command.size() counts every member, "cmd" included, so a bare command has exactly 1 and a
// one-argument shape has 2; any extra member fails. A missing member reads as undefined, which
// isBool and isString reject.
void checkShape(const QJsonObject& command) {
  const QString cmd = command.value("cmd").toString();
  const QJsonValue on = command.value("on");
  const QJsonValue id = command.value("id");
  const QJsonValue value = command.value("value");
  if (cmd == "go" || cmd == "back" || cmd == "stop" || cmd == "blackout") {
    if (command.size() != 1) fail("a bare command carries more", command);
  } else if (cmd == "flash" || cmd == "fog") {
    if (command.size() != 2 || !on.isBool()) fail("a held machine without a boolean", command);
  } else if (cmd == "haze") {
    if (!(command.size() == 1 || (command.size() == 2 && on.isBool()))) fail("haze of another shape", command);
  } else if (cmd == "scene") {
    if (command.size() != 2 || !id.isString() || !isSceneId(id.toString())) fail("a bad scene id", command);
  } else if (cmd == "master") {
    const double v = value.toDouble(-1);
    if (command.size() != 2 || !value.isDouble() || v < 0 || v > 255 || v != static_cast<int>(v)) {
      fail("a master value out of range", command);
    }
  } else {
    fail("an unknown command", command);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const auto command = rv::readRemoteCommand(text);
  // Text the checker refuses is a normal outcome, not a failure.
  if (!command) return 0;
  checkShape(*command);
  const auto again = rv::checkRemoteCommand(*command);
  // QJsonObject equality compares keys and values, so any changed or dropped member fails.
  if (!again || *again != *command) fail("checking twice changes it", *command);
  return 0;
}
