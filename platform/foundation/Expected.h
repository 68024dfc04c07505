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
#include <string>
#include <utility>
#include <variant>

namespace ovra::platform {

// Why an operation failed. `message` is for people and logs; it never holds a secret,
// a token or a URL query. `code` is an errno value or 0 when there is none.
struct Error {
  int code = 0;
  std::string message;
};

// Makes an Error (shorthand for returns: `return makeError("no such key");`).
inline Error makeError(std::string message, int code = 0) { return Error{code, std::move(message)}; }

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
  Expected(T value) : v_(std::in_place_index<0>, std::move(value)) {}  // NOLINT
  Expected(Error error) : v_(std::in_place_index<1>, std::move(error)) {}  // NOLINT

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { check(); return std::get<0>(v_); }
  const T& value() const& { check(); return std::get<0>(v_); }
  T&& value() && { check(); return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  T valueOr(T fallback) const& { return ok() ? std::get<0>(v_) : std::move(fallback); }

  // The error; an empty Error when ok().
  const Error& error() const {
    static const Error kNone;
    return ok() ? kNone : std::get<1>(v_);
  }

 private:
  void check() const {
    if (!ok()) detail::badExpectedAccess(std::get<1>(v_));
  }
  std::variant<T, Error> v_;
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
