#pragma once
// The address phones on the venue network reach this computer at.

#include <QString>

namespace rv {

// The local IPv4 address the system would send from towards the outside, as
// text; "127.0.0.1" when there is none worth showing (no network, or only
// the loopback). Sends nothing.
QString localNetworkAddress();

}  // namespace rv
