// What the photo album holds: assets (a photo or a video file, named by its UUID) and user
// albums (a title and the assets filed in it, in order). Plain values, copied out of the
// library's index.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/Image.h"

namespace ovra::platform::media {

// The platform's media type values.
enum class PhotoMediaType : int { Unknown = 0, Image = 1, Video = 2 };

struct PhotoAsset {
  std::string localIdentifier;  // UUID
  PhotoMediaType mediaType = PhotoMediaType::Unknown;
  std::string fileName;               // inside the library's Assets folder: <UUID>.<ext>
  std::string uniformTypeIdentifier;  // "public.jpeg", "public.png", "public.mpeg-4", ...
  // Displayed size (orientation applied for photos, transform for videos).
  int pixelWidth = 0;
  int pixelHeight = 0;
  double duration = 0;  // seconds; 0 for photos
  // Milliseconds since 1970.
  std::int64_t creationDate = 0;
  std::int64_t modificationDate = 0;
};

struct PhotoAlbum {
  std::string localIdentifier;  // UUID
  std::string localizedTitle;
  std::vector<std::string> assetIdentifiers;
};

// The full-size bytes of a photo as they were saved, with their type.
struct PhotoAssetData {
  std::string bytes;
  std::string uniformTypeIdentifier;
  ImageOrientation orientation = ImageOrientation::Up;
};

}  // namespace ovra::platform::media
