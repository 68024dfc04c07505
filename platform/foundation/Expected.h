// Errors as values for the platform layer: Expected<T> holds either a T or an Error, and
// Status (= Expected<void>) says ok or why not. Nothing here throws on the happy path;
// value() on an error is a programming error and aborts loudly.
//
//   Expected<std::string> r = readFile(p);
//   if (!r) { Log::error("Paths", r.error().message); return; }
//   use(*r);
#pragma once

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace ovra::platform {

// Why an operation failed. `message` is for people and logs; it never holds a secret,
// a token or a URL query. `code` is an errno value or 0 when there is none.
struct Error {
  int code = 0;
  std::string message;
};

// Makes an Error (shorthand for returns: `return makeError("no such key");`).
inline Error makeError(std::string message, int code = 0) {
  return Error{code, std::move(message)};
}

namespace detail {
[[noreturn]] inline void badExpectedAccess(const Error& e) {
  std::fprintf(stderr, "ovra: value() of a failed Expected: %s\n", e.message.c_str());
  std::abort();
}
}  // namespace detail

// Either a value or an Error. Implicitly made from either.
template <class T>
class [[nodiscard]] Expected {
 public:
  Expected(T value) : value_(std::move(value)) {}      // NOLINT
  Expected(Error error) : error_(std::move(error)) {}  // NOLINT

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }

  T& value() & {
    check();
    return *value_;
  }
  const T& value() const& {
    check();
    return *value_;
  }
  T&& value() && {
    check();
    return std::move(*value_);
  }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  T valueOr(T fallback) const& { return ok() ? *value_ : std::move(fallback); }

  // The error; an empty Error when ok().
  const Error& error() const { return error_; }

 private:
  void check() const {
    if (!ok()) detail::badExpectedAccess(error_);
  }
  // Two members rather than a variant: GCC 12 reports false "maybe-uninitialized"
  // warnings for variants holding strings, which -Werror builds cannot afford.
  std::optional<T> value_;
  Error error_;
};

// Success or an Error.
template <>
class [[nodiscard]] Expected<void> {
 public:
  Expected() = default;
  Expected(Error error) : error_(std::move(error)), ok_(false) {}  // NOLINT

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const Error& error() const { return error_; }

 private:
  Error error_;
  bool ok_ = true;
};

using Status = Expected<void>;

// A successful Status (reads better than `return {};`).
inline Status okStatus() { return Status(); }

}  // namespace ovra::platform
