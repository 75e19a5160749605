#pragma once
// Small helpers for writing the sim's JSON lines.

#include <string>
#include <string_view>

namespace rv::sim {

// `text` as a JSON string literal, quotes included. Bytes that are not valid
// UTF-8 become U+FFFD so the line always parses.
std::string jsonString(std::string_view text);

// A millisecond time with microsecond resolution, e.g. 81234567.125.
std::string jsonMillis(double ms);

}  // namespace rv::sim
