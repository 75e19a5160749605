#pragma once
// The host commands of remote control: remote_start, remote_stop and
// remote_state.

namespace rv {

class CommandTable;
class RemoteSlot;

void registerRemoteCommands(CommandTable& table, RemoteSlot& slot);

}  // namespace rv
