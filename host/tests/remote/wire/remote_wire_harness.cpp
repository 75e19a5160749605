// The remote commands and server of the real host, driven over standard
// input and output, for clients written in other languages:
//
//   in:  {"id": 1, "invoke": "remote_start", "args": {"port": 8765, "pin": "1234"}}
//   out: {"id": 1, "ok": true, "value": {...}}  or  {"id": 1, "ok": false, "error": "..."}
//   out: {"event": "remote-cmd", "payload": {...}}     (as the page would get it)
//
// The server runs with the program's own limits and clock. The harness ends
// at the end of its input, stopping the server first.

#include "app/commands.h"
#include "app/json_text.h"
#include "remote/remote_commands.h"
#include "remote/remote_slot.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QThreadPool>

#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

namespace {

std::mutex outputLock;

void writeLine(const QJsonObject& line) {
  const QByteArray text = rv::toJsonText(line).toUtf8();
  std::lock_guard lock(outputLock);
  std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QThreadPool workers;
  rv::CommandTable table(workers);
  rv::RemoteSlot slot([](const QString& name, const QJsonValue& payload) {
    writeLine({{"event", name}, {"payload", payload}});
  });
  rv::registerRemoteCommands(table, slot);

  std::thread reader([&] {
    std::string line;
    while (std::getline(std::cin, line)) {
      const auto request = rv::fromJsonText(QString::fromStdString(line));
      if (!request || !request->isObject()) continue;
      const QJsonObject object = request->toObject();
      rv::CommandCall call;
      call.name = object.value("invoke").toString();
      call.body = object.value("args");
      call.caller = {QStringLiteral("harness"), rv::nextCallNumber()};
      const QJsonValue id = object.value("id");
      table.call(call, [id](const rv::CommandOutcome& outcome) {
        QJsonObject reply{{"id", id}, {"ok", outcome.isOk}};
        if (outcome.isOk) {
          reply.insert("value", outcome.value);
        } else {
          reply.insert("error", outcome.error);
        }
        writeLine(reply);
      });
    }
    QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
  });

  const int rc = QCoreApplication::exec();
  reader.join();
  workers.waitForDone();
  slot.stop();
  return rc;
}
