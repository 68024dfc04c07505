/*
 * Wraps the platform's file reading and writing for media callers, turning errno codes into
 * MediaError kinds with fixed texts that leave out the path.
 */
#include "platform/media/MediaFileIo.h"

#include <cerrno>

#include "platform/foundation/Paths.h"

namespace ovra::platform::media {

MediaExpected<std::string> readMediaFile(const std::filesystem::path& path, std::int64_t maxBytes) {
  // maxBytes must not be negative: the cast would turn -1 into the largest size and so lift the
  // cap.
  auto bytes = readFile(path, static_cast<std::size_t>(maxBytes));
  if (bytes) return std::move(*bytes);
  switch (bytes.error().code) {
    case ENOENT:
    // A parent in the path is a plain file, so the target cannot exist either.
    case ENOTDIR:
      return mediaError(MediaErrorKind::NotFound, "no such media file");
    case EFBIG:
      return mediaError(MediaErrorKind::TooLarge, "media file too large");
    default:
      return mediaError(MediaErrorKind::Io, "media file unreadable");
  }
}

MediaStatus writeMediaFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
  auto written = writeFileAtomically(path, bytes);
  if (written) return {};
  // A write does not need the target to exist, so these codes are taken to mean its folder.
  if (written.error().code == ENOENT || written.error().code == ENOTDIR) {
    return mediaError(MediaErrorKind::NotFound, "no folder for the media file");
  }
  return mediaError(MediaErrorKind::Io, "media file not written");
}

}  // namespace ovra::platform::media
