#pragma once
// The serial commands: serial_list, serial_open, serial_close, serial_lines.

#include <QString>

namespace rv {

class CommandTable;
class Serial;

// `virtualFolder` is where serial_list finds registered ports besides the
// system's own.
void registerSerialCommands(CommandTable& table, Serial& serial, const QString& virtualFolder);

}  // namespace rv
