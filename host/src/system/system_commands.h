#pragma once
// The system-settings commands: read the settings, switch minimising to the
// tray.

namespace rv {

class CommandTable;
class SystemState;

void registerSystemCommands(CommandTable& table, SystemState& state);

}  // namespace rv
