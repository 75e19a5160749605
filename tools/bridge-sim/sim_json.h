#pragma once
// The JSON lines of the control socket: `state`, watch events and the line
// printed at start-up.

#include <cstdint>
#include <optional>
#include <string>

#include "bridge_firmware.h"

namespace rv::sim {

struct SimStatus {
  bool plugged = false;
  bool open = false;
  std::optional<std::string> path;
  bool stalled = false;
  bool silent = false;
  double drop = 0;
  double corrupt = 0;
  uint64_t bytes = 0;
  uint64_t opens = 0;
};

std::string stateJson(const SimStatus& status, const BridgeFirmware& firmware);
std::string watchEventJson(const AppliedCommand& applied);
std::string startupJson(const std::string& path, const std::string& control,
                        const std::optional<std::string>& registration);

std::string okJson();
std::string errorJson(const std::string& error);

}  // namespace rv::sim
