#pragma once
// Errors as values: a Result holds either a value or a plain error text.

#include <optional>
#include <string>
#include <utility>

namespace rv::sim {

struct Error {
  std::string text;
};

template <class T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}
  Result(Error error) : error_(std::move(error.text)) {}

  bool ok() const { return value_.has_value(); }
  T& value() { return *value_; }
  const std::string& error() const { return error_; }

 private:
  std::optional<T> value_;
  std::string error_;
};

}  // namespace rv::sim
