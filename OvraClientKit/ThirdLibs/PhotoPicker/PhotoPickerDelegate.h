// What a photo picker reports to its owner: the chosen photos, a single chosen video, or
// that the visitor cancelled. Called on the main queue; the owner dismisses the picker.
#pragma once

#include <vector>

#include "platform/media/library/PhotoAsset.h"
#include "platform/ui/Image.h"

namespace ovra {

class PhotoPickerController;

class PhotoPickerDelegate {
 public:
  virtual ~PhotoPickerDelegate() = default;
  // photos: the display-size pictures, one per asset, in choice order.
  virtual void imagePickerDidFinishPickingPhotos(
      PhotoPickerController& picker, const std::vector<platform::Image>& photos,
      const std::vector<platform::media::PhotoAsset>& assets, bool isSelectOriginalPhoto) = 0;
  virtual void imagePickerDidFinishPickingVideo(PhotoPickerController& picker,
                                                const platform::Image& cover,
                                                const platform::media::PhotoAsset& asset) = 0;
  virtual void imagePickerDidCancel(PhotoPickerController& picker) {}
};

}  // namespace ovra
