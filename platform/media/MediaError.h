// Why a media operation failed, as a value: every decoder, probe, converter and device of
// platform/media returns MediaExpected<T> (a T or a MediaError) or a MediaStatus. The text
// is short and never holds a URL, a path's query or file content.
//
//   MediaExpected<ImageInfo> info = probe(bytes);
//   if (!info) return info.error();            // passes the kind and text on
//   if (info.error().kind == MediaErrorKind::TooLarge) ...
#pragma once

#include <string>
#include <type_traits>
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
  Internal,       // the work itself failed (it threw: out of memory, a fault)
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
inline MediaError corruptMedia(std::string message) {
  return mediaError(MediaErrorKind::Corrupt, std::move(message));
}

// A MediaError of kind None is no error: a status made from one is a success.
inline bool isNoErrorValue(const MediaError& error) { return error.kind == MediaErrorKind::None; }

// What a media work that threw answers with (asyncThenMain): a failure, never a kind None.
inline MediaError thrownWorkError(std::type_identity<MediaError>, std::string message) {
  return mediaError(MediaErrorKind::Internal, std::move(message));
}

// Either a value or a MediaError (the platform's one Expected, with the media error).
template <class T>
using MediaExpected = Expected<T, MediaError>;

// Success or a MediaError.
using MediaStatus = Expected<void, MediaError>;

}  // namespace ovra::platform::media
