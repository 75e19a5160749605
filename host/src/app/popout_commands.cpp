/*
 * Adds the popout_close command, which closes every visualiser pop-out and always reports success.
 */
#include "app/popout_commands.h"

#include "app/commands.h"
#include "app/windows.h"

namespace rv {

void registerPopoutCommands(CommandTable& table) {
  table.add(QStringLiteral("popout_close"), RunOn::AtOnce, {}, [](const QJsonObject&) {
    closePopouts();
    return CommandOutcome::ok();
  });
}

}  // namespace rv
