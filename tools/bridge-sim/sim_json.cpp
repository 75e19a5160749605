/*
 * Renders the sim's state, watch events, the start-up line and command replies as single-line
 * JSON, built by plain string concatenation. String fields go through jsonString and times through
 * jsonMillis. Nothing here holds state: each function reads its arguments once and returns the
 * finished text.
 */
#include "sim_json.h"

#include <cstdio>

#include "json_text.h"

namespace rv::sim {

namespace {

const char* boolText(bool b) { return b ? "true" : "false"; }

std::string fractionText(double f) {
  char text[32];
  // %.6g keeps six significant digits, so 0.25 prints as 0.25 and 0.1234567 as 0.123457.
  std::snprintf(text, sizeof text, "%.6g", f);
  return text;
}

// Joins format(item) for each item with commas and no spaces: {1, 2, 3} gives [1,2,3], and an
// empty container gives [].
template <class Container, class Format>
std::string jsonArray(const Container& items, Format format) {
  std::string out = "[";
  bool first = true;
  for (const auto& item : items) {
    if (!first) out += ',';
    first = false;
    out += format(item);
  }
  out += ']';
  return out;
}

}  // namespace

std::string stateJson(const SimStatus& status, const BridgeFirmware& firmware) {
  const FirmwareCounts& c = firmware.counts();
  std::string out;
  // A size hint only, taken before the two per-channel arrays are appended, so the string seldom
  // has to regrow.
  out.reserve(12 * 1024);
  out += "{\"plugged\":";
  out += boolText(status.plugged);
  out += ",\"open\":";
  out += boolText(status.open);
  out += ",\"booted\":";
  out += boolText(firmware.booted());
  out += ",\"path\":";
  out += status.path ? jsonString(*status.path) : "null";
  out += ",\"frame\":" + std::to_string(firmware.frame());
  out += ",\"max\":" + std::to_string(firmware.maxChannel());
  out += ",\"stalled\":";
  out += boolText(status.stalled);
  out += ",\"silent\":";
  out += boolText(status.silent);
  out += ",\"drop\":" + fractionText(status.drop);
  out += ",\"corrupt\":" + fractionText(status.corrupt);
  out += ",\"universe\":" + jsonArray(firmware.universe(), [](uint8_t v) { return std::to_string(v); });
  out += ",\"changedAt\":" + jsonArray(firmware.changedAt(), [](double ms) {
           // A change time of exactly 0 marks a channel that never changed, and it is written as
           // the bare number 0.
           return ms == 0 ? std::string("0") : jsonMillis(ms);
         });
  out += ",\"counts\":{\"bytes\":" + std::to_string(status.bytes) + ",\"lines\":" + std::to_string(c.lines) +
         ",\"bulk\":" + std::to_string(c.bulk) + ",\"set\":" + std::to_string(c.set) +
         ",\"all\":" + std::to_string(c.all) + ",\"blackout\":" + std::to_string(c.blackout) +
         ",\"frame\":" + std::to_string(c.frame) + ",\"ping\":" + std::to_string(c.ping) +
         ",\"bad\":" + std::to_string(c.bad) + ",\"boots\":" + std::to_string(c.boots) +
         ",\"opens\":" + std::to_string(status.opens) + "}}";
  return out;
}

std::string watchEventJson(const AppliedCommand& applied) {
  std::string out = "{\"t\":" + jsonMillis(applied.atMs) + ",\"cmd\":" + jsonString(applied.cmd);
  // start and values appear only when the command carries them, so events without them hold just t
  // and cmd.
  if (applied.start) out += ",\"start\":" + std::to_string(*applied.start);
  if (applied.values) out += ",\"values\":" + jsonArray(*applied.values, [](int v) { return std::to_string(v); });
  out += '}';
  return out;
}

std::string startupJson(const std::string& path, const std::string& control,
                        const std::optional<std::string>& registration) {
  return "{\"path\":" + jsonString(path) + ",\"control\":" + jsonString(control) +
         ",\"registration\":" + (registration ? jsonString(*registration) : std::string("null")) + "}";
}

std::string okJson() { return "{\"ok\":true}"; }

std::string errorJson(const std::string& error) { return "{\"ok\":false,\"error\":" + jsonString(error) + "}"; }

}  // namespace rv::sim
