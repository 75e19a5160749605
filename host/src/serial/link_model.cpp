#include "serial/link_model.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace rv {

namespace {

// Far beyond any channel, small enough that start + index never overflows.
constexpr std::int64_t kSaturated = std::int64_t{1} << 40;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isTrimmedSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view trimSpace(std::string_view s) {
  while (!s.empty() && isTrimmedSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isTrimmedSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Decimal digits only, saturating far past any channel or value.
std::optional<std::int64_t> parseDigits(std::string_view s) {
  if (s.empty()) return std::nullopt;
  std::int64_t n = 0;
  for (char c : s) {
    if (!isDigit(c)) return std::nullopt;
    n = std::min(n * 10 + (c - '0'), kSaturated);
  }
  return n;
}

std::optional<std::int64_t> parseUnsigned(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  return parseDigits(s);
}

std::optional<std::int64_t> parseSigned(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  const auto n = parseDigits(s);
  if (!n) return std::nullopt;
  return negative ? -*n : *n;
}

int holdToByte(std::int64_t n) { return static_cast<int>(std::clamp<std::int64_t>(n, 0, 255)); }

// A decimal number: optional sign, digits with an optional fraction (at least
// one digit in all), optional exponent. Rounded half away from zero and held
// to 0-255; nothing when it is not such a number or its magnitude is beyond
// a double (not finite).
std::optional<int> parseByteValue(std::string_view s) {
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  const std::size_t mantissaBegin = i;
  std::size_t intDigits = 0, fracDigits = 0;
  while (i < s.size() && isDigit(s[i])) ++i, ++intDigits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && isDigit(s[i])) ++i, ++fracDigits;
  }
  const std::size_t mantissaEnd = i;
  if (intDigits + fracDigits == 0) return std::nullopt;
  std::int64_t exponent = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    const std::size_t expBegin = i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    while (i < s.size() && isDigit(s[i])) ++i;
    const auto e = parseSigned(s.substr(expBegin, i - expBegin));
    if (!e) return std::nullopt;
    exponent = *e;
  }
  if (i != s.size()) return std::nullopt;

  double value = 0;
  const char* begin = s.data() + mantissaBegin;
  const auto [ptr, ec] = std::from_chars(begin, s.data() + s.size(), value);
  if (ec == std::errc::result_out_of_range) {
    // Either too large for a double (not finite) or too small (zero). The
    // first significant digit's decimal place tells which.
    std::int64_t place = static_cast<std::int64_t>(intDigits) - 1;
    for (char c : s.substr(mantissaBegin, mantissaEnd - mantissaBegin)) {
      if (c == '.') continue;
      if (c != '0') break;
      --place;
    }
    if (place + exponent >= 0) return std::nullopt;
    return 0;
  }
  if (ec != std::errc() || ptr != s.data() + s.size() || !std::isfinite(value)) return std::nullopt;
  if (negative) value = -value;
  return static_cast<int>(std::clamp(std::round(value), 0.0, 255.0));
}

// Page bodies are UTF-8; anything that is not becomes U+FFFD, one for each
// maximal invalid sequence, the way text decoders in browsers do it.
void appendDecodedUtf8(std::string& out, std::string_view in) {
  static constexpr char kReplacement[] = "\xEF\xBF\xBD";
  std::size_t i = 0;
  while (i < in.size()) {
    const auto b = static_cast<unsigned char>(in[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    std::size_t need = 0;
    unsigned char lower = 0x80, upper = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      need = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2;
      if (b == 0xE0) lower = 0xA0;
      if (b == 0xED) upper = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3;
      if (b == 0xF0) lower = 0x90;
      if (b == 0xF4) upper = 0x8F;
    } else {
      out += kReplacement;
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    std::size_t got = 0;
    while (got < need && j < in.size()) {
      const auto c = static_cast<unsigned char>(in[j]);
      if (c < lower || c > upper) break;
      lower = 0x80;
      upper = 0xBF;
      ++j;
      ++got;
    }
    if (got == need) {
      out.append(in.substr(i, j - i));
    } else {
      out += kReplacement;
    }
    i = j;
  }
}

std::string_view trimSpacesAndReturns(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<BulkLine> parseBulkLine(std::string_view line) {
  if (line.empty() || line.front() != 'B') return std::nullopt;
  line.remove_prefix(1);
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto start = parseUnsigned(line.substr(0, colon));
  if (!start || *start < 1) return std::nullopt;
  BulkLine bulk;
  bulk.start = *start;
  std::string_view rest = line.substr(colon + 1);
  for (;;) {
    const auto comma = rest.find(',');
    const std::string_view piece = trimSpace(rest.substr(0, comma));
    if (!piece.empty()) {
      const auto value = parseByteValue(piece);
      if (!value) return std::nullopt;
      bulk.values.push_back(*value);
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  if (bulk.values.empty()) return std::nullopt;
  return bulk;
}

std::optional<SetChannelLine> parseSetChannelLine(std::string_view line) {
  if (line.empty() || line.front() != 'C') return std::nullopt;
  line.remove_prefix(1);
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto channel = parseUnsigned(trimSpace(line.substr(0, colon)));
  const auto value = parseSigned(trimSpace(line.substr(colon + 1)));
  if (!channel || !value || *channel < 1 || *channel > kChannelCount) return std::nullopt;
  return SetChannelLine{static_cast<int>(*channel), holdToByte(*value)};
}

std::optional<int> parseAllLine(std::string_view line) {
  if (line.empty() || line.front() != 'A') return std::nullopt;
  const auto value = parseSigned(trimSpace(line.substr(1)));
  if (!value) return std::nullopt;
  return holdToByte(*value);
}

std::optional<int> parseFrameLengthLine(std::string_view line) {
  if (line.empty() || line.front() != 'Z') return std::nullopt;
  const auto length = parseUnsigned(trimSpace(line.substr(1)));
  if (!length) return std::nullopt;
  return static_cast<int>(std::clamp<std::int64_t>(*length, 1, kChannelCount));
}

LinkModel::LinkModel() {
  want_.fill(kUnknown);
  sent_.fill(kUnknown);
}

void LinkModel::takeLines(std::string_view body) {
  while (!body.empty()) {
    const auto feed = body.find('\n');
    const std::string_view piece = body.substr(0, feed);
    body.remove_prefix(feed == std::string_view::npos ? body.size() : feed + 1);
    std::string decoded;
    appendDecodedUtf8(decoded, piece);
    const std::string_view trimmed = trimSpacesAndReturns(decoded);
    if (trimmed.empty()) continue;
    takeLine(std::string(trimmed));
  }
}

void LinkModel::takeLine(std::string line) {
  if (line.front() == 'B') {
    const auto bulk = parseBulkLine(line);
    if (!bulk) {
      pending_.push_back(std::move(line));
      return;
    }
    const std::int64_t count = static_cast<std::int64_t>(bulk->values.size());
    for (std::int64_t k = 0; k < count && bulk->start + k <= kChannelCount; ++k) {
      setWant(static_cast<int>(bulk->start + k), bulk->values[static_cast<std::size_t>(k)]);
    }
    // The bridge is shown a line that runs off the universe once, as written,
    // so it meets what the page sent; after that only the channels it carries
    // within 512 matter.
    if (bulk->start + count - 1 > kChannelCount && overflowStarts_.insert(bulk->start).second) {
      pending_.push_back(std::move(line));
    }
    return;
  }

  if (const auto all = parseAllLine(line)) {
    for (int ch = 1; ch <= kChannelCount; ++ch) setWant(ch, *all);
  } else if (const auto set = parseSetChannelLine(line)) {
    setWant(set->channel, set->value);
  } else if (line == "X") {
    for (int ch = 1; ch <= kChannelCount; ++ch) setWant(ch, 0);
  } else if (const auto length = parseFrameLengthLine(line)) {
    frameLength_ = *length;
    overflowStarts_.clear();
  }
  pending_.push_back(std::move(line));
}

void LinkModel::setWant(int channel, int value) {
  const auto i = static_cast<std::size_t>(channel);
  if (want_[i] != value) changed_[i] = true;
  want_[i] = static_cast<std::int16_t>(value);
}

bool LinkModel::isChanged(int channel) const { return isDirty(channel) && changed_[static_cast<std::size_t>(channel)]; }

bool LinkModel::isDirty(int channel) const {
  const auto i = static_cast<std::size_t>(channel);
  return channel >= 1 && channel <= frameLength_ && want_[i] != kUnknown && want_[i] != sent_[i];
}

bool LinkModel::hasWork() const {
  if (!pending_.empty()) return true;
  for (int ch = 1; ch <= frameLength_; ++ch) {
    if (isDirty(ch)) return true;
  }
  return false;
}

void LinkModel::refreshStep() {
  // A busy wire may have kept the last step's channels waiting behind
  // changes; from now on they take their turn with them.
  for (int ch = 1; ch <= frameLength_; ++ch) {
    if (isDirty(ch)) changed_[static_cast<std::size_t>(ch)] = true;
  }
  for (int i = 0; i < kRefreshChannels; ++i) {
    sent_[static_cast<std::size_t>(refreshCursor_)] = kUnknown;
    refreshCursor_ = refreshCursor_ == kChannelCount ? 1 : refreshCursor_ + 1;
  }
}

void LinkModel::forgetSent() { sent_.fill(kUnknown); }

// Mirrors what the bridge does with a line that passes through, so that sent
// stays what it holds; a line whose effect is not known makes the host forget
// everything, and the whole frame goes out again.
void LinkModel::noteSentBy(std::string_view line) {
  if (const auto all = parseAllLine(line)) {
    std::fill(sent_.begin() + 1, sent_.end(), static_cast<std::int16_t>(*all));
  } else if (const auto bulk = parseBulkLine(line)) {
    const std::int64_t count = static_cast<std::int64_t>(bulk->values.size());
    for (std::int64_t k = 0; k < count && bulk->start + k <= kChannelCount; ++k) {
      sent_[static_cast<std::size_t>(bulk->start + k)] = static_cast<std::int16_t>(bulk->values[static_cast<std::size_t>(k)]);
    }
  } else if (line == "?") {
    // A ping changes nothing the bridge holds.
  } else if (const auto set = parseSetChannelLine(line)) {
    sent_[static_cast<std::size_t>(set->channel)] = static_cast<std::int16_t>(set->value);
  } else if (line == "X") {
    std::fill(sent_.begin() + 1, sent_.end(), std::int16_t{0});
  } else {
    forgetSent();
  }
}

// Appends the run of channels starting at the dirty channel `first`: up to
// `maxChannels` channels, carrying up to two clean channels between dirty
// ones where that is cheaper than a new line. Returns the run's last channel.
int LinkModel::appendRun(std::string& batch, int first, int maxChannels) {
  int end = first;
  int cleanCrossed = 0;
  const int limit = std::min(first + maxChannels - 1, kChannelCount);
  for (int ch = first + 1; ch <= limit; ++ch) {
    const auto i = static_cast<std::size_t>(ch);
    if (isDirty(ch)) {
      end = ch;
      cleanCrossed = 0;
    } else if (want_[i] != kUnknown && want_[i] == sent_[i] && ch <= frameLength_ &&
               cleanCrossed < kMaxCleanInRun) {
      ++cleanCrossed;
    } else {
      break;
    }
  }
  batch += 'B';
  batch += std::to_string(first);
  batch += ':';
  for (int ch = first; ch <= end; ++ch) {
    const auto i = static_cast<std::size_t>(ch);
    if (ch != first) batch += ',';
    batch += std::to_string(want_[i]);
    sent_[i] = want_[i];
    changed_[i] = false;
  }
  batch += '\n';
  return end;
}

std::string LinkModel::buildBatch() {
  std::string batch;
  while (!pending_.empty()) {
    const std::string& line = pending_.front();
    if (!batch.empty() && batch.size() + line.size() > kPassThroughBudget) break;
    noteSentBy(line);
    batch += line;
    batch += '\n';
    pending_.pop_front();
  }

  appendRuns(batch, true, kMaxRunChannels, kBatchClose);
  if (batch.empty()) {
    appendRuns(batch, false, kRefreshRunChannels, kRefreshBatchClose);
  } else {
    appendRuns(batch, false, kMaxRunChannels, kBatchClose);
  }
  return batch;
}

// Runs from the scan cursor on, wrapping, each starting at a changed channel
// (or at any dirty one), until every channel has been examined or the batch
// reaches `close`.
void LinkModel::appendRuns(std::string& batch, bool changedOnly, int maxRunChannels, std::size_t close) {
  int examined = 0;
  int ch = scanCursor_;
  while (examined < kChannelCount && batch.size() < close) {
    if (changedOnly ? !isChanged(ch) : !isDirty(ch)) {
      ++examined;
      ch = ch == kChannelCount ? 1 : ch + 1;
      continue;
    }
    const int end = appendRun(batch, ch, maxRunChannels);
    examined += end - ch + 1;
    scanCursor_ = end == kChannelCount ? 1 : end + 1;
    ch = scanCursor_;
  }
}

LinkPacer::LinkPacer(int baud, Clock::time_point now)
    : bytesPerSecond_(std::max(baud, 10) / 10.0 * 0.95), freeAt_(now), lastRefresh_(now) {}

LinkPacer::Duration LinkPacer::wireTime(std::size_t bytes) const {
  return std::chrono::duration_cast<Duration>(
      std::chrono::duration<double>(static_cast<double>(bytes) / bytesPerSecond_));
}

void LinkPacer::wrote(Clock::time_point started, std::size_t bytes) {
  freeAt_ = std::max(freeAt_, started) + wireTime(bytes);
}

void LinkState::takeLines(std::string_view body) {
  {
    std::lock_guard lock(mutex_);
    model_.takeLines(body);
  }
  wakeUp_.notify_all();
}

bool LinkState::requestStop() {
  const bool first = !stop_.exchange(true);
  {
    // Taking the lock orders the flag before the link thread's next wait, so
    // the wake-up cannot fall between its check and its sleep.
    std::lock_guard lock(mutex_);
  }
  wakeUp_.notify_all();
  return first;
}

}  // namespace rv
