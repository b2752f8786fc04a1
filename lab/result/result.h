// What a step of the lab gives back: its value, or one line that says why it
// failed. Nothing is printed where a failure happens; the command line's
// top level prints the line once and picks the exit status.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace ga_ik::lab {

// Why a step failed, in one line that names what the user gave.
struct Failure {
  std::string message;
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}                    // NOLINT: implicit by design
  Result(Failure failure) : error_(std::move(failure.message)) {}  // NOLINT

  bool ok() const noexcept { return value_.has_value(); }
  explicit operator bool() const noexcept { return ok(); }
  // REQUIRES: ok().
  T& value() & { return *value_; }
  const T& value() const& { return *value_; }
  T&& value() && { return std::move(*value_); }
  // The failure's message; empty when ok().
  const std::string& error() const noexcept { return error_; }

 private:
  std::optional<T> value_;
  std::string error_;
};

// The value of a step that gives nothing but success.
struct Done {};
using Status = Result<Done>;
inline Status done() { return Done{}; }

// The first failure of two steps that both ran.
inline Status first_failure(Status a, const Status& b) { return a.ok() ? b : a; }

}  // namespace ga_ik::lab
