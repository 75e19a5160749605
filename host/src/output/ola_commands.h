#pragma once
// The OLA road's commands: ola_state, ola_start, ola_stop, ola_lines; and
// the ola-state event's payload.

#include <QJsonObject>

namespace rv {

class CommandTable;
class OlaOutput;
struct OlaStatus;

// {available, missing, state, reason, universe, address}: `missing` says why
// the road is not offered when this build has no OLA client library.
QJsonObject olaStatusJson(const OlaStatus& status);

void registerOlaCommands(CommandTable& table, OlaOutput& ola);

}  // namespace rv
