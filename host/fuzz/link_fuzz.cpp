// libFuzzer target for the universe model: any bytes the page might hand the
// host, taken in pieces between refresh steps and batches, must leave the
// model within its ranges and its batches well formed.
//
// The input is a sequence of steps separated by the byte 0xFF. A step's first
// byte picks what it does: take the rest as a body (most values), a refresh
// step, or building a batch. After the last step every batch is built until
// there is no work left.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "serial/link_model.h"

namespace {

void fail(const char* what, std::string_view detail = {}) {
  std::fprintf(stderr, "invariant broken: %s [%.*s]\n", what, static_cast<int>(detail.size()), detail.data());
  std::abort();
}

bool validUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    std::size_t need = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      need = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    if (s.size() - i - 1 < need) return false;
    for (std::size_t k = 1; k <= need; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if (c < lo || c > hi) return false;
      lo = 0x80;
      hi = 0xBF;
    }
    i += need + 1;
  }
  return true;
}

void checkModel(const rv::LinkModel& model) {
  if (model.frameLength() < 1 || model.frameLength() > rv::kChannelCount) fail("frame length");
  if (model.scanCursor() < 1 || model.scanCursor() > rv::kChannelCount) fail("scan cursor");
  if (model.refreshCursor() < 1 || model.refreshCursor() > rv::kChannelCount) fail("refresh cursor");
  for (int ch = 1; ch <= rv::kChannelCount; ++ch) {
    if (model.want(ch) < -1 || model.want(ch) > 255) fail("want");
    if (model.sent(ch) < -1 || model.sent(ch) > 255) fail("sent");
  }
  for (const auto& line : model.pending()) {
    if (line.empty()) fail("empty pending line");
    if (line.find('\n') != std::string::npos) fail("line feed in a pending line", line);
    for (char end : {line.front(), line.back()}) {
      if (end == ' ' || end == '\r') fail("untrimmed pending line", line);
    }
    if (!validUtf8(line)) fail("pending line is not UTF-8", line);
  }
}

// The lines of a batch that did not pass through are the builder's own runs:
// bulk lines of at most 60 channels within the frame, carrying want.
void checkBatch(const rv::LinkModel& model, const std::vector<std::string>& pendingBefore, const std::string& batch) {
  if (!batch.empty() && batch.back() != '\n') fail("batch without a final line feed", batch);
  const std::size_t passed = pendingBefore.size() - model.pending().size();
  std::size_t index = 0;
  std::size_t from = 0;
  while (from < batch.size()) {
    const std::size_t feed = batch.find('\n', from);
    const std::string_view line(batch.data() + from, feed - from);
    const std::size_t lineStart = from;
    from = feed + 1;
    if (index < passed) {
      if (line != pendingBefore[index]) fail("passed-through line changed or reordered", line);
      if (index > 0 && lineStart + line.size() > rv::LinkModel::kPassThroughBudget) fail("pass-through budget");
      ++index;
      continue;
    }
    ++index;
    if (lineStart >= rv::LinkModel::kBatchClose) fail("batch kept growing past its close");
    const auto bulk = rv::parseBulkLine(line);
    if (!bulk) fail("run is not a bulk line", line);
    const auto count = static_cast<std::int64_t>(bulk->values.size());
    if (count > rv::LinkModel::kMaxRunChannels) fail("run longer than 60 channels", line);
    if (bulk->start < 1 || bulk->start + count - 1 > model.frameLength()) fail("run outside the frame", line);
    for (std::int64_t k = 0; k < count; ++k) {
      if (bulk->values[static_cast<std::size_t>(k)] != model.want(static_cast<int>(bulk->start + k))) {
        fail("run does not carry want", line);
      }
    }
  }
  if (index < passed) fail("queued lines left the queue without being written");
}

void buildOne(rv::LinkModel& model) {
  const std::vector<std::string> pendingBefore(model.pending().begin(), model.pending().end());
  const bool hadWork = model.hasWork();
  const std::string batch = model.buildBatch();
  if (hadWork != !batch.empty()) fail("work and batch disagree");
  checkBatch(model, pendingBefore, batch);
  checkModel(model);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rv::LinkModel model;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  while (!input.empty()) {
    const std::size_t end = input.find('\xFF');
    std::string_view step = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    if (step.empty()) continue;
    const auto kind = static_cast<unsigned char>(step.front());
    if (kind == 0xFE) {
      model.refreshStep();
      checkModel(model);
    } else if (kind == 0xFD) {
      buildOne(model);
    } else {
      model.takeLines(step);
      checkModel(model);
    }
  }

  // Draining ends, and leaves the bridge holding what the page wants.
  std::size_t budget = model.pending().size() + rv::kChannelCount + 1;
  while (model.hasWork()) {
    if (budget-- == 0) fail("the model never runs out of work");
    buildOne(model);
  }
  for (int ch = 1; ch <= model.frameLength(); ++ch) {
    if (model.isDirty(ch)) fail("a dirty channel left after draining");
  }
  return 0;
}
