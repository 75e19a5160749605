#pragma once
// The commands a remote client may send, checked into the exact shape the
// page receives as `remote-cmd`: only the members listed for each command are
// passed on, and anything else is no command at all.
//
//   go, back, stop, blackout   {cmd}
//   flash, fog                 {cmd, on: boolean}
//   haze                       {cmd, on: boolean} or {cmd}
//   scene                      {cmd, id: 1-80 of A-Z a-z 0-9 - _}
//   master                     {cmd, value: any JSON number, rounded and held to 0-255}
//
// Plain Qt Core, so the fuzz target links it on its own.

#include <QByteArray>
#include <QJsonObject>

#include <optional>

namespace rv {

inline constexpr int kSceneIdMaxLength = 80;

// The checked command, or nothing when the message is not one of the shapes.
std::optional<QJsonObject> checkRemoteCommand(const QJsonObject& message);

// A client's text message (UTF-8) read as JSON and checked; nothing when it
// is not a JSON object or not a command.
std::optional<QJsonObject> readRemoteCommand(const QByteArray& text);

}  // namespace rv
