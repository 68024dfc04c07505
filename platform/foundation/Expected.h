// Errors as values for the platform layer: Expected<T> holds either a T or an Error, and
// Status (= Expected<void>) says ok or why not. The error type is a parameter, so every part
// of the platform shares this one type (media uses Expected<T, MediaError>); an error type
// only needs a `message`. Nothing here throws on the happy path; value() on an error is a
// programming error and aborts loudly.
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
[[noreturn]] inline void badExpectedAccess(const std::string& message) {
  std::fprintf(stderr, "ovra: value() of a failed Expected: %s\n", message.c_str());
  std::abort();
}
[[noreturn]] inline void badExpectedAccess(const Error& e) { badExpectedAccess(e.message); }
}  // namespace detail

// Whether an error value stands for no error at all; an error type with such a value (a kind
// None) overloads this beside itself, so that a status made from it is a success.
template <class E>
constexpr bool isNoErrorValue(const E&) {
  return false;
}

// Either a value or an E. Implicitly made from either.
template <class T, class E = Error>
class [[nodiscard]] Expected {
 public:
  Expected(T value) : value_(std::move(value)) {}  // NOLINT
  Expected(E error) : error_(std::move(error)) {}  // NOLINT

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

  // The error; an empty E when ok().
  const E& error() const { return error_; }

 private:
  void check() const {
    if (!ok()) detail::badExpectedAccess(error_.message);
  }
  // Two members rather than a variant: GCC 12 reports false "maybe-uninitialized"
  // warnings for variants holding strings, which -Werror builds cannot afford.
  std::optional<T> value_;
  E error_;
};

// Success or an E.
template <class E>
class [[nodiscard]] Expected<void, E> {
 public:
  Expected() = default;
  Expected(E error) : error_(std::move(error)) {  // NOLINT
    ok_ = isNoErrorValue(error_);
  }

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const E& error() const { return error_; }

 private:
  E error_;
  bool ok_ = true;
};

using Status = Expected<void>;

// A successful Status (reads better than `return {};`).
inline Status okStatus() { return Status(); }

}  // namespace ovra::platform
