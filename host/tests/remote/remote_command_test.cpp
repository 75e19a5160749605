// The command checker: each shape the page accepts, what is passed on (and
// what is dropped), and what makes a message no command at all.

#include "remote/remote_command.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace rv {
namespace {

std::string checked(const char* text) {
  const auto command = readRemoteCommand(QByteArray(text));
  if (!command) return "ignored";
  return QJsonDocument(*command).toJson(QJsonDocument::Compact).toStdString();
}

TEST(RemoteCommand, ShapesAreCheckedAndOnlyTheirMembersPassOn) {
  const std::string sceneId80(80, 'a');
  const std::string sceneId81(81, 'a');
  const std::string scene80 = R"({"cmd":"scene","id":")" + sceneId80 + "\"}";
  const std::string scene81 = R"({"cmd":"scene","id":")" + sceneId81 + "\"}";
  struct Row {
    std::string in;
    std::string out;
  };
  const Row rows[] = {
      // Bare commands, with whatever else the client added dropped.
      {R"({"cmd":"go"})", R"({"cmd":"go"})"},
      {R"({"cmd":"back","id":"x"})", R"({"cmd":"back"})"},
      {R"({"cmd":"stop","on":true})", R"({"cmd":"stop"})"},
      {R"({"cmd":"blackout","type":"auth","pin":"1234"})", R"({"cmd":"blackout"})"},
      // Held machines.
      {R"({"cmd":"flash","on":true,"extra":[1,2]})", R"({"cmd":"flash","on":true})"},
      {R"({"cmd":"fog","on":false})", R"({"cmd":"fog","on":false})"},
      {R"({"cmd":"flash"})", "ignored"},
      {R"({"cmd":"fog","on":"true"})", "ignored"},
      {R"({"cmd":"flash","on":1})", "ignored"},
      {R"({"cmd":"fog","on":null})", "ignored"},
      // Haze may leave `on` out; a wrong type is not the same as leaving it out.
      {R"({"cmd":"haze","on":true})", R"({"cmd":"haze","on":true})"},
      {R"({"cmd":"haze"})", R"({"cmd":"haze"})"},
      {R"({"cmd":"haze","on":"on"})", "ignored"},
      {R"({"cmd":"haze","on":null})", "ignored"},
      // Scene ids.
      {R"({"cmd":"scene","id":"Walk-in_2","name":"x"})", R"({"cmd":"scene","id":"Walk-in_2"})"},
      {scene80, scene80},
      {scene81, "ignored"},
      {R"({"cmd":"scene","id":""})", "ignored"},
      {R"({"cmd":"scene","id":"walk in"})", "ignored"},
      {R"({"cmd":"scene","id":"caf\u00e9"})", "ignored"},
      {R"({"cmd":"scene","id":"a/../b"})", "ignored"},
      {R"({"cmd":"scene","id":12})", "ignored"},
      {R"({"cmd":"scene"})", "ignored"},
      // Master: any number, rounded (halves up) and held to 0-255.
      {R"({"cmd":"master","value":128})", R"({"cmd":"master","value":128})"},
      {R"({"cmd":"master","value":300.4})", R"({"cmd":"master","value":255})"},
      {R"({"cmd":"master","value":-2})", R"({"cmd":"master","value":0})"},
      {R"({"cmd":"master","value":127.5})", R"({"cmd":"master","value":128})"},
      {R"({"cmd":"master","value":127.49})", R"({"cmd":"master","value":127})"},
      {R"({"cmd":"master","value":-0.4})", R"({"cmd":"master","value":0})"},
      {R"({"cmd":"master","value":1e308})", R"({"cmd":"master","value":255})"},
      {R"({"cmd":"master","value":"200"})", "ignored"},
      {R"({"cmd":"master","value":true})", "ignored"},
      {R"({"cmd":"master"})", "ignored"},
      // Not commands.
      {R"({"cmd":"GO"})", "ignored"},
      {R"({"cmd":"reboot"})", "ignored"},
      {R"({"cmd":["go"]})", "ignored"},
      {R"({"cmd":null})", "ignored"},
      {R"({"type":"auth","pin":"1234"})", "ignored"},
      {R"(["go"])", "ignored"},
      {R"("go")", "ignored"},
      {R"({"cmd":"go")", "ignored"},
      {"", "ignored"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(checked(row.in.c_str()), row.out) << row.in;
  }
}

}  // namespace
}  // namespace rv
