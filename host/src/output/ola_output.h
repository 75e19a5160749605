#pragma once
// The one door to OLA's own C++ client library. Builds made without it
// (libola not found) link ola_output_none.cpp instead, and the OLA road is
// then not offered.
//
// An OlaClient belongs to one thread: the output thread makes it, connects,
// sends and drops it; nothing in it is shared.

#include "output/ola_frame.h"

#include <cstdint>
#include <memory>
#include <string>

namespace rv {

// Whether this build carries OLA's client library, and when not, why the
// road is missing, as a sentence for the Output section.
bool olaBuilt();
std::string olaMissingText();

class OlaClient {
 public:
  virtual ~OlaClient() = default;
  // Connects to olad's RPC port on this computer; never starts olad itself.
  // Empty on success, else the reason.
  virtual std::string connect(std::uint16_t port) = 0;
  // One full frame for `universe`. Empty on success, else the reason (the
  // connection is then gone and connect must be called again).
  virtual std::string send(unsigned universe, const DmxFrame::Values& values) = 0;
};

std::unique_ptr<OlaClient> makeOlaClient();

}  // namespace rv
