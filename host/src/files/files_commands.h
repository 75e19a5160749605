#pragma once
// The named-file commands (list, read, write and rename in a folder, the
// default folders, the folder picker) and the save dialog for exports.

namespace rv {

class CommandTable;
class Dialogs;

void registerFilesCommands(CommandTable& table, Dialogs& dialogs);

}  // namespace rv
