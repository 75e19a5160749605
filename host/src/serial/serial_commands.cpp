/*
 * Registers the four serial commands that the pages call, each run on the worker and each
 * returning a CommandOutcome. The listing reads the ports afresh on every call, while open, close
 * and lines forward to the shared `Serial`, which the handlers hold by reference, so it has to
 * outlive the table. Failures come back as text for the page, and an empty error from `Serial`
 * means success.
 */
#include "serial/serial_commands.h"

#include "app/commands.h"
#include "serial/serial_ports.h"
#include "serial/serial_service.h"

namespace rv {

void registerSerialCommands(CommandTable& table, Serial& serial, const QString& virtualFolder) {
  const QString path = QStringLiteral("path");

  // The folder is captured by value, so later changes to the caller's string do not reach the
  // handler.
  table.add(QStringLiteral("serial_list"), RunOn::Worker, {},
            [virtualFolder](const QJsonObject&) { return CommandOutcome::ok(toJson(listPorts(virtualFolder))); });

  table.addWithCaller(QStringLiteral("serial_open"), RunOn::Worker,
                      {{path, ArgType::Text}, {QStringLiteral("baud"), ArgType::Integer}},
                      [&serial, path](const QJsonObject& args, const Caller& caller) {
                        // The rate is read as a double so that negative, zero and huge values can
                        // be checked before the int cast; 115200 passes, while 0 or 2e9 fails with
                        // "unsupported baud rate 0" or "unsupported baud rate 2000000000".
                        const double baud = args.value(QStringLiteral("baud")).toDouble();
                        // No port runs at a rate that does not fit an int.
                        if (baud <= 0 || baud > 1e9) {
                          return CommandOutcome::fail(
                              QStringLiteral("unsupported baud rate %1").arg(QString::number(baud, 'f', 0)));
                        }
                        // The calling window and its call number are passed on, so that
                        // `Serial::open` can refuse a request from a page that has been replaced
                        // since.
                        const QString error =
                            serial.open(args.value(path).toString(), static_cast<int>(baud), caller.window, caller.arrived);
                        return error.isEmpty() ? CommandOutcome::ok() : CommandOutcome::fail(error);
                      });

  table.add(QStringLiteral("serial_close"), RunOn::Worker, {{path, ArgType::Text}},
            [&serial, path](const QJsonObject& args) {
              serial.close(args.value(path).toString());
              return CommandOutcome::ok();
            });

  const QString missingPort = QStringLiteral("missing x-port header");
  // The port comes from the x-port header, and the body is handed over as raw bytes.
  table.addRaw(QStringLiteral("serial_lines"), RunOn::Worker, {QStringLiteral("x-port"), missingPort},
               [&serial, missingPort](const QByteArray& body, const QString& port) {
                 if (port.isEmpty()) return CommandOutcome::fail(missingPort);
                 const QString error = serial.takeLines(port, body);
                 return error.isEmpty() ? CommandOutcome::ok() : CommandOutcome::fail(error);
               });
}

}  // namespace rv
