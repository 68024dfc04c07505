// File reads and writes of platform/media with their errors as MediaError: a read refuses
// symlinks and files past a cap (TooLarge) before it allocates; a write goes to a temp file
// beside the target and is renamed over it only when complete, so a failed conversion
// leaves nothing behind. Messages never carry the path.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/media/MediaError.h"

namespace ovra::platform::media {

MediaExpected<std::string> readMediaFile(const std::filesystem::path& path, std::int64_t maxBytes);
MediaStatus writeMediaFileAtomically(const std::filesystem::path& path, std::string_view bytes);

}  // namespace ovra::platform::media
