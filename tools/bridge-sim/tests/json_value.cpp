#include "json_value.h"

#include <cctype>
#include <cstdlib>

namespace rv::sim::test {

namespace {

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  std::optional<JsonValue> document() {
    auto value = parseValue();
    skipSpace();
    // Trailing text that is not space makes the whole parse fail, for example a complete object
    // followed by an x.
    if (!value || pos_ != text_.size()) return std::nullopt;
    return value;
  }

 private:
  void skipSpace() {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
  }
  // take skips space first, but takeWord does not, so takeWord relies on parseValue having already
  // skipped it.
  bool take(char c) {
    skipSpace();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  bool takeWord(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  std::optional<JsonValue> parseValue() {
    skipSpace();
    if (pos_ >= text_.size()) return std::nullopt;
    const char c = text_[pos_];
    if (c == '{') return parseObject();
    if (c == '[') return parseArray();
    if (c == '"') {
      auto s = parseString();
      if (!s) return std::nullopt;
      return JsonValue(std::move(*s));
    }
    if (takeWord("true")) return JsonValue(true);
    if (takeWord("false")) return JsonValue(false);
    if (takeWord("null")) return JsonValue();
    return parseNumber();
  }

  std::optional<JsonValue> parseNumber() {
    // strtod needs a terminated string, so up to 64 characters are copied. Where strtod stops sets
    // how far pos_ advances.
    const std::string rest(text_.substr(pos_, 64));
    char* end = nullptr;
    const double d = std::strtod(rest.c_str(), &end);
    // If no characters were consumed, the text at this point is not a value.
    if (end == rest.c_str()) return std::nullopt;
    pos_ += static_cast<size_t>(end - rest.c_str());
    return JsonValue(d);
  }

  std::optional<std::string> parseString() {
    if (!take('"')) return std::nullopt;
    std::string out;
    while (pos_ < text_.size()) {
      const char c = text_[pos_++];
      if (c == '"') return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      // A backslash as the last character leaves the string unterminated.
      if (pos_ >= text_.size()) return std::nullopt;
      const char e = text_[pos_++];
      switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u': {
          if (pos_ + 4 > text_.size()) return std::nullopt;
          const unsigned code = static_cast<unsigned>(std::strtoul(std::string(text_.substr(pos_, 4)).c_str(), nullptr, 16));
          pos_ += 4;
          // Encodes by range: below 0x80 takes one byte, below 0x800 two, and the rest three. For
          // example, 0xE9 gives 0xC0|(0xE9>>6) = C3 followed by 0x80|(0xE9&0x3F) = A9.
          if (code < 0x80) {
            out += static_cast<char>(code);
          } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
          } else {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
          }
          break;
        }
        // Any other escaped character stands for itself, which covers the escaped quote, backslash
        // and slash.
        default: out += e; break;
      }
    }
    return std::nullopt;
  }

  std::optional<JsonValue> parseArray() {
    // parseValue has already seen the bracket, and this take consumes it.
    take('[');
    JsonValue::Array items;
    // An empty array is accepted only right after the opening bracket.
    if (take(']')) return JsonValue(std::move(items));
    for (;;) {
      auto item = parseValue();
      if (!item) return std::nullopt;
      items.push_back(std::move(*item));
      if (take(']')) return JsonValue(std::move(items));
      if (!take(',')) return std::nullopt;
    }
  }

  std::optional<JsonValue> parseObject() {
    take('{');
    JsonValue::Object members;
    if (take('}')) return JsonValue(std::move(members));
    for (;;) {
      skipSpace();
      auto key = parseString();
      if (!key || !take(':')) return std::nullopt;
      auto value = parseValue();
      if (!value) return std::nullopt;
      // A repeated key keeps its last value.
      members[*key] = std::move(*value);
      if (take('}')) return JsonValue(std::move(members));
      if (!take(',')) return std::nullopt;
    }
  }

  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace

std::optional<JsonValue> JsonValue::parse(std::string_view text) { return Parser(text).document(); }

const JsonValue& JsonValue::operator[](const std::string& key) const {
  // One static null instance lets a reference be returned for a missing key or a non-object.
  static const JsonValue missing;
  if (!isObject()) return missing;
  const auto it = asObject().find(key);
  return it == asObject().end() ? missing : it->second;
}

}  // namespace rv::sim::test
