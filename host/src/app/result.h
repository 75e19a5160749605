#pragma once
// Errors as values: a result that holds either a value or a plain-text error
// meant for the operator.

#include <QString>

#include <optional>
#include <utility>

namespace rv {

template <typename T>
class Result {
 public:
  static Result ok(T value) { return Result(std::move(value), {}); }
  static Result fail(QString error) { return Result(std::nullopt, std::move(error)); }

  bool isOk() const { return value_.has_value(); }
  const T& value() const { return *value_; }
  T& value() { return *value_; }
  const QString& error() const { return error_; }

 private:
  Result(std::optional<T> value, QString error) : value_(std::move(value)), error_(std::move(error)) {}

  std::optional<T> value_;
  QString error_;
};

}  // namespace rv
