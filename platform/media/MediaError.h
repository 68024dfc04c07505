// Why a media operation failed, as a value: every decoder, probe, converter and device of
// platform/media returns MediaExpected<T> (a T or a MediaError) or a MediaStatus. The text
// is short and never holds a URL, a path's query or file content.
//
//   MediaExpected<ImageInfo> info = probe(bytes);
//   if (!info) return info.error();            // passes the kind and text on
//   if (info.error().kind == MediaErrorKind::TooLarge) ...
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "platform/foundation/Expected.h"

namespace ovra::platform::media {

enum class MediaErrorKind {
  None,
  Unsupported,  // a format or codec we do not handle (e.g. JPEG 2000)
  Corrupt,      // the data is cut short or malformed
  TooLarge,     // past a MediaLimits cap
  NotFound,     // no such file or device
  Io,           // reading or writing failed
  Refused,      // refused on purpose (a URL, a playlist, an existing output)
  Denied,       // no authorisation
  Cancelled,
  DeviceFailure,  // a device failed to start or stopped
};

struct MediaError {
  MediaErrorKind kind = MediaErrorKind::None;
  std::string message;

  // As the platform's Error, for callers that only log or pass it on.
  Error toError() const { return makeError(message); }
};

inline MediaError mediaError(MediaErrorKind kind, std::string message) {
  return MediaError{kind, std::move(message)};
}

// Either a value or a MediaError. Implicitly made from either.
template <class T>
class [[nodiscard]] MediaExpected {
 public:
  MediaExpected(T value) : value_(std::move(value)) {}           // NOLINT
  MediaExpected(MediaError error) : error_(std::move(error)) {}  // NOLINT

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
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  // The error; kind None when ok().
  const MediaError& error() const { return error_; }

 private:
  void check() const {
    if (!ok()) detail::badExpectedAccess(error_.toError());
  }
  std::optional<T> value_;
  MediaError error_;
};

// Success or a MediaError.
class [[nodiscard]] MediaStatus {
 public:
  MediaStatus() = default;
  MediaStatus(MediaError error) : error_(std::move(error)) {}  // NOLINT

  bool ok() const { return error_.kind == MediaErrorKind::None; }
  explicit operator bool() const { return ok(); }
  const MediaError& error() const { return error_; }

 private:
  MediaError error_;
};

}  // namespace ovra::platform::media
