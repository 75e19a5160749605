// Builds without OLA's client library: the OLA road is not offered.
#include "output/ola_output.h"

namespace rv {

bool olaBuilt() { return false; }

std::string olaMissingText() {
  return "This build of the app has no OLA client library (libola-dev was not installed when it was built).";
}

namespace {

class MissingOlaClient final : public OlaClient {
 public:
  std::string connect(std::uint16_t) override { return olaMissingText(); }
  std::string send(unsigned, const DmxFrame::Values&) override { return olaMissingText(); }
};

}  // namespace

std::unique_ptr<OlaClient> makeOlaClient() { return std::make_unique<MissingOlaClient>(); }

}  // namespace rv
