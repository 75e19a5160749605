// OLA's client library: a StreamingClient keeps one connection to olad and
// sends frames without waiting for replies.
#include "output/ola_output.h"

#include <ola/DmxBuffer.h>
#include <ola/client/StreamingClient.h>

namespace rv {

bool olaBuilt() { return true; }

std::string olaMissingText() { return {}; }

namespace {

constexpr char kNotRunning[] = "olad is not running";
constexpr char kLostText[] = "the connection to olad was lost";

class StreamingOlaClient final : public OlaClient {
 public:
  std::string connect(std::uint16_t port) override {
    ola::client::StreamingClient::Options options;
    // Starting olad is the operator's choice (and olad refuses to run as root).
    options.auto_start = false;
    options.server_port = port;
    client_ = std::make_unique<ola::client::StreamingClient>(options);
    if (client_->Setup()) return {};
    client_.reset();
    return kNotRunning;
  }

  std::string send(unsigned universe, const DmxFrame::Values& values) override {
    if (!client_) return kLostText;
    buffer_.Set(values.data(), static_cast<unsigned>(values.size()));
    if (client_->SendDmx(universe, buffer_)) return {};
    client_->Stop();
    client_.reset();
    return kLostText;
  }

 private:
  std::unique_ptr<ola::client::StreamingClient> client_;
  ola::DmxBuffer buffer_;
};

}  // namespace

std::unique_ptr<OlaClient> makeOlaClient() { return std::make_unique<StreamingOlaClient>(); }

}  // namespace rv
