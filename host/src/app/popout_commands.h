#pragma once

namespace rv {

class CommandTable;

// popout_close: closes every visualiser pop-out window; at once.
void registerPopoutCommands(CommandTable& table);

}  // namespace rv
