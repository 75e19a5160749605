/*
 * JsonValue holds one JSON value in a variant: null, bool, double, string, or an array or object
 * behind a shared_ptr. The shared_ptr lets the containers hold JsonValue itself, and copies of a
 * value share the same container. The as accessors use std::get, so asking for the wrong type
 * throws std::bad_variant_access, while the string lookup returns null for anything missing.
 */
#pragma once
// A small JSON reader for the tests: enough to take the sim's lines apart.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace rv::sim::test {

class JsonValue {
 public:
  using Array = std::vector<JsonValue>;
  using Object = std::map<std::string, JsonValue>;

  JsonValue() = default;
  explicit JsonValue(bool b) : value_(b) {}
  explicit JsonValue(double d) : value_(d) {}
  explicit JsonValue(std::string s) : value_(std::move(s)) {}
  explicit JsonValue(Array a) : value_(std::make_shared<Array>(std::move(a))) {}
  explicit JsonValue(Object o) : value_(std::make_shared<Object>(std::move(o))) {}

  // Nothing when the text is not one complete JSON value.
  static std::optional<JsonValue> parse(std::string_view text);

  bool isNull() const { return std::holds_alternative<std::monostate>(value_); }
  bool isBool() const { return std::holds_alternative<bool>(value_); }
  bool isNumber() const { return std::holds_alternative<double>(value_); }
  bool isString() const { return std::holds_alternative<std::string>(value_); }
  bool isArray() const { return std::holds_alternative<std::shared_ptr<Array>>(value_); }
  bool isObject() const { return std::holds_alternative<std::shared_ptr<Object>>(value_); }

  bool asBool() const { return std::get<bool>(value_); }
  double asNumber() const { return std::get<double>(value_); }
  const std::string& asString() const { return std::get<std::string>(value_); }
  const Array& asArray() const { return *std::get<std::shared_ptr<Array>>(value_); }
  const Object& asObject() const { return *std::get<std::shared_ptr<Object>>(value_); }

  // Returns false for any non-object rather than throwing.
  bool has(const std::string& key) const { return isObject() && asObject().count(key) > 0; }
  // The member `key`; a null value when missing.
  const JsonValue& operator[](const std::string& key) const;
  // Uses at, so an index past the end throws std::out_of_range.
  const JsonValue& operator[](size_t index) const { return asArray().at(index); }

 private:
  std::variant<std::monostate, bool, double, std::string, std::shared_ptr<Array>, std::shared_ptr<Object>> value_;
};

}  // namespace rv::sim::test
