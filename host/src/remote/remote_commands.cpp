/*
 * Registers three host commands that run on the worker and forward to the remote slot: start with
 * a port and a PIN, stop, and publishing a state text along with the time the call arrived.
 */
#include "remote/remote_commands.h"

#include "app/commands.h"
#include "remote/remote_slot.h"

namespace rv {

void registerRemoteCommands(CommandTable& table, RemoteSlot& slot) {
  table.add(QStringLiteral("remote_start"), RunOn::Worker,
            {{QStringLiteral("port"), ArgType::Integer}, {QStringLiteral("pin"), ArgType::Text}},
            [&slot](const QJsonObject& args) {
              auto started = slot.start(args.value(QStringLiteral("port")).toDouble(),
                                        args.value(QStringLiteral("pin")).toString());
              return started.isOk() ? CommandOutcome::ok(started.value()) : CommandOutcome::fail(started.error());
            });

  table.add(QStringLiteral("remote_stop"), RunOn::Worker, {}, [&slot](const QJsonObject&) {
    slot.stop();
    return CommandOutcome::ok();
  });

  table.addWithCaller(QStringLiteral("remote_state"), RunOn::Worker, {{QStringLiteral("json"), ArgType::Text}},
                      [&slot](const QJsonObject& args, const Caller& caller) {
                        // Only the text and the caller's arrival time are passed on, and the reply
                        // is ok whatever publish does with them.
                        slot.publish(args.value(QStringLiteral("json")).toString(), caller.arrived);
                        return CommandOutcome::ok();
                      });
}

}  // namespace rv
