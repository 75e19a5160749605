/*
 * Registers the OLA commands on the command table: status, start, stop, and a raw feed of page
 * lines for one universe. Every handler holds the OlaOutput by reference, so the table must not
 * outlive it. olaStatusJson joins whether this build has OLA with the live status, and start
 * returns that same shape.
 */
#include "output/ola_commands.h"

#include "app/commands.h"
#include "output/ola_output.h"
#include "output/ola_thread.h"

namespace rv {

QJsonObject olaStatusJson(const OlaStatus& status) {
  return QJsonObject{
      {QStringLiteral("available"), olaBuilt()},
      {QStringLiteral("missing"), QString::fromStdString(olaMissingText())},
      {QStringLiteral("state"), QString::fromStdString(status.state)},
      {QStringLiteral("reason"), QString::fromStdString(status.reason)},
      {QStringLiteral("universe"), static_cast<int>(status.universe)},
      {QStringLiteral("address"), QString::fromStdString(status.address)},
  };
}

void registerOlaCommands(CommandTable& table, OlaOutput& ola) {
  table.add(QStringLiteral("ola_state"), RunOn::AtOnce, {},
            [&ola](const QJsonObject&) { return CommandOutcome::ok(olaStatusJson(ola.status())); });

  const QString universe = QStringLiteral("universe");
  const QString address = QStringLiteral("address");
  table.add(QStringLiteral("ola_start"), RunOn::AtOnce, {{universe, ArgType::Integer}, {address, ArgType::Text}},
            [&ola, universe, address](const QJsonObject& args) {
              const double number = args.value(universe).toDouble();
              // Values out of range become 0, which start refuses, since a universe must be
              // 1-65535. Examples: -5 → 0, 2e6 → 0, and 7.9 truncates to 7.
              const unsigned asked = number < 0 || number > 1e6 ? 0 : static_cast<unsigned>(number);
              const std::string error = ola.start(asked, args.value(address).toString().toStdString());
              if (!error.empty()) return CommandOutcome::fail(QString::fromStdString(error));
              // Returns the status as it is right after start, so the page sees "connecting" or
              // the new universe and address at once.
              return CommandOutcome::ok(olaStatusJson(ola.status()));
            });

  table.add(QStringLiteral("ola_stop"), RunOn::Worker, {}, [&ola](const QJsonObject&) {
    // stop joins the output thread, so it waits until the last send in progress has finished.
    ola.stop();
    return CommandOutcome::ok();
  });

  const QString missingUniverse = QStringLiteral("missing x-universe header");
  // The body arrives as raw bytes, and the universe comes from the x-universe header instead of
  // JSON arguments.
  table.addRaw(QStringLiteral("ola_lines"), RunOn::Worker, {QStringLiteral("x-universe"), missingUniverse},
               [&ola, missingUniverse](const QByteArray& body, const QString& header) {
                 bool ok = false;
                 // toUInt fails on an empty, signed or non-numeric header. A universe that differs
                 // from the running one is refused inside takeLines.
                 const unsigned number = header.toUInt(&ok);
                 if (!ok) return CommandOutcome::fail(missingUniverse);
                 // The view points into body and is used only during this call.
                 const std::string error = ola.takeLines(number, std::string_view(body.constData(), body.size()));
                 return error.empty() ? CommandOutcome::ok() : CommandOutcome::fail(QString::fromStdString(error));
               });
}

}  // namespace rv
