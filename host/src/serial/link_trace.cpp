/*
 * Appends timing lines to a trace file opened once, on first use, from the path in
 * RAVELLE_LINK_TRACE; every public call returns at once when no file is open. A function-local
 * static holds the file with a mutex, so lines from different threads do not interleave, and each
 * line is flushed as it is written. Times are steady-clock milliseconds with three decimals, and
 * runsOf condenses a batch to its bulk runs.
 */
#include "serial/link_trace.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace rv::linktrace {

namespace {

struct TraceFile {
  std::FILE* file = nullptr;
  std::mutex mutex;

  TraceFile() {
    const char* path = std::getenv("RAVELLE_LINK_TRACE");
    // An unset or empty variable leaves the file null, which turns every trace call off.
    if (path == nullptr || *path == '\0') return;
    file = std::fopen(path, "a");
    if (file == nullptr) {
      std::fprintf(stderr, "The link trace could not be written to %s: %s\n", path, std::strerror(errno));
    }
  }

  void write(const std::string& line) {
    std::lock_guard lock(mutex);
    std::fputs(line.c_str(), file);
    std::fflush(file);
  }
};

TraceFile& traceFile() {
  static TraceFile trace;
  return trace;
}

std::string millis(Clock::time_point t) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", std::chrono::duration<double, std::milli>(t.time_since_epoch()).count());
  return text;
}

// Each line of the batch as start+count (a bulk line) or p (anything else).
std::string runsOf(std::string_view batch) {
  std::string runs;
  while (!batch.empty()) {
    const auto feed = batch.find('\n');
    const std::string_view line = batch.substr(0, feed);
    // A last piece without a line feed is taken whole, which empties the view and ends the loop.
    batch.remove_prefix(feed == std::string_view::npos ? batch.size() : feed + 1);
    if (!runs.empty()) runs += ',';
    const auto colon = line.find(':');
    if (line.size() > 1 && line.front() == 'B' && colon != std::string_view::npos) {
      std::size_t values = 1;
      for (char c : line.substr(colon + 1)) values += c == ',' ? 1 : 0;
      // The value count is one more than the commas, so "B17:0,255,3" becomes "17+3".
      runs += std::string(line.substr(1, colon - 1)) + '+' + std::to_string(values);
    } else {
      runs += 'p';
    }
  }
  // A batch with no lines is shown as "-".
  return runs.empty() ? std::string("-") : runs;
}

}  // namespace

bool enabled() { return traceFile().file != nullptr; }

void linesTaken(std::size_t bytes) {
  if (!enabled()) return;
  traceFile().write("lines " + millis(Clock::now()) + ' ' + std::to_string(bytes) + '\n');
}

void workTaken() {
  if (!enabled()) return;
  traceFile().write("take " + millis(Clock::now()) + '\n');
}

void batchWritten(Clock::time_point woke, Clock::time_point started, Clock::time_point done,
                  std::string_view batch) {
  if (!enabled()) return;
  traceFile().write("batch " + millis(woke) + ' ' + millis(started) + ' ' + millis(done) + ' ' +
                    std::to_string(batch.size()) + ' ' + runsOf(batch) + '\n');
}

}  // namespace rv::linktrace
