/*
 * Registers the two system-settings commands, which both run at once and answer with the settings
 * as a JSON object, built by toJson from what SystemState holds or has just saved.
 */
#include "system/system_commands.h"

#include "app/commands.h"
#include "system/system_state.h"

#include <QJsonObject>

namespace rv {

namespace {

QJsonObject toJson(const SystemSettings& settings) {
  return {{QStringLiteral("minimizeToTray"), settings.minimizeToTray}};
}

}  // namespace

void registerSystemCommands(CommandTable& table, SystemState& state) {
  table.add(QStringLiteral("system_settings"), RunOn::AtOnce, {},
            [&state](const QJsonObject&) { return CommandOutcome::ok(toJson(state.settings())); });

  table.add(QStringLiteral("system_set_minimize_to_tray"), RunOn::AtOnce, {{QStringLiteral("on"), ArgType::Boolean}},
            [&state](const QJsonObject& args) {
              // "on" is declared Boolean in the argument list. A failed save fails the command
              // with the save's error text.
              const auto saved = state.setMinimizeToTray(args.value(QStringLiteral("on")).toBool());
              return saved.isOk() ? CommandOutcome::ok(toJson(saved.value())) : CommandOutcome::fail(saved.error());
            });
}

}  // namespace rv
