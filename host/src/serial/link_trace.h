#pragma once
// A record of the link's moments for benchmarks: when the page's lines reach
// the host, when the link thread takes the work they made, and every batch it
// writes (the channels it carries, when it was built, when its write began and
// ended), on the monotonic clock in milliseconds, one line each, appended to
// the file named by RAVELLE_LINK_TRACE. Without that variable every call is
// one check of a flag.

#include <chrono>
#include <cstddef>
#include <string_view>

namespace rv::linktrace {

using Clock = std::chrono::steady_clock;

bool enabled();

// "lines <t> <bytes>"
void linesTaken(std::size_t bytes);
// "take <t>"
void workTaken();
// "batch <woke> <started> <done> <bytes> <runs>": woke is when the thread
// rose from its pacing sleep to build the batch; runs as start+count for each
// bulk line, "p" for any other line, joined by ","
void batchWritten(Clock::time_point woke, Clock::time_point started, Clock::time_point done,
                  std::string_view batch);

}  // namespace rv::linktrace
