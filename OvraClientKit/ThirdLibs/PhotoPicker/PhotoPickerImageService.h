// The picker's pictures out of the album: thumbnails for its pages, display-size photos,
// and the full-size photo, whose bytes are stored in the media store's picture folder
// and whose path comes back in the result info under "OriginalPhotoPath".
#pragma once

#include <functional>
#include <string>

#include "platform/foundation/Any.h"
#include "platform/media/library/PhotoAsset.h"
#include "platform/ui/Image.h"

namespace ovra::platform::media {
class PhotoLibrary;
}

namespace ovra {

class PhotoPickerImageService {
 public:
  using ImageCompletion = std::function<void(const platform::Image&)>;
  // image, info (with "OriginalPhotoPath"), degraded.
  using OriginalCompletion =
      std::function<void(const platform::Image&, const platform::AnyMap&, bool)>;

  static constexpr const char* kOriginalPhotoPathKey = "OriginalPhotoPath";

  explicit PhotoPickerImageService(platform::media::PhotoLibrary& library) : library_(&library) {}

  // A picture whose longer side is at most side points at the screen's scale; a null image
  // when the album cannot make one.
  void thumbnail(const platform::media::PhotoAsset& asset, double side,
                 ImageCompletion completion) const;
  // A picture fitting the screen.
  void displayPhoto(const platform::media::PhotoAsset& asset, ImageCompletion completion) const;
  // The full-size photo; not called back when no data or no picture comes.
  void originalPhoto(const platform::media::PhotoAsset& asset, OriginalCompletion completion) const;
  // The local file of a video asset; empty for a photo or a missing file.
  std::string videoFile(const platform::media::PhotoAsset& asset) const;
  // Bytes the asset's file takes in the album (0 when unknown).
  std::uintmax_t fileSize(const platform::media::PhotoAsset& asset) const;

 private:
  platform::media::PhotoLibrary* library_;
};

}  // namespace ovra
