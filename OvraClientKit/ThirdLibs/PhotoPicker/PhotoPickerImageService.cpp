/*
 * Turns requests of the picker's pages into photo library calls and the library's results into
 * plain images, paths and sizes. displayPhoto is a thumbnail request at screen size, so both share
 * one path and report failure as a null image. originalPhoto takes the stored bytes instead, saves
 * them to a file and decodes them before it calls back.
 */
#include "OvraClientKit/ThirdLibs/PhotoPicker/PhotoPickerImageService.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "platform/foundation/Paths.h"
#include "platform/media/image/ImageSource.h"
#include "platform/media/library/PhotoLibrary.h"
#include "platform/ui/ScreenProfile.h"

namespace ovra {

namespace media = platform::media;

void PhotoPickerImageService::thumbnail(const media::PhotoAsset& asset, double side,
                                        ImageCompletion completion) const {
  const double scale = platform::ScreenProfile::main().scale();
  // Points become whole pixels, rounded up and never below 1: side 88.75 at scale 2 gives 178.
  const int pixels = std::max(1, static_cast<int>(std::ceil(side * scale)));
  library_->requestThumbnail(
      asset.localIdentifier, pixels, scale,
      [completion = std::move(completion)](media::MediaExpected<platform::Image> r) {
        // A failed request still calls back, with a null image, so a caller counting answers gets
        // one for it.
        if (completion) completion(r ? r.value() : platform::Image());
      });
}

void PhotoPickerImageService::displayPhoto(const media::PhotoAsset& asset,
                                           ImageCompletion completion) const {
  const QSizeF screen = platform::ScreenProfile::main().size();
  // The longer screen side bounds the picture's longer side in either orientation: a screen of 375
  // by 812 asks for 812 points.
  thumbnail(asset, std::max(screen.width(), screen.height()), std::move(completion));
}

void PhotoPickerImageService::originalPhoto(const media::PhotoAsset& asset,
                                            OriginalCompletion completion) const {
  library_->requestImageData(
      asset.localIdentifier,
      [completion = std::move(completion)](media::MediaExpected<media::PhotoAssetData> result) {
        // The album has no cancelled requests and no previews: a result is final.
        const std::string* bytes = result ? &result.value().bytes : nullptr;
        kitUtils::traceLog("data length = " + std::to_string(bytes ? bytes->size() : 0));
        std::string path;
        if (bytes && !bytes->empty()) {
          // The album holds no live photos: the bytes are stored as they were saved.
          path =
              NoxMediaManager::sharedManager().saveImageData(*bytes, kitUtils::getMsgUUID(), "jpg");
          kitUtils::traceLog("选择的原照片路径=" + path + " 大小=" + std::to_string(bytes->size()));
        }
        if (!bytes || bytes->empty()) return;
        // Album bytes are outside bytes: decoded by the capped decoders only.
        auto source = media::ImageSource::fromData(*bytes);
        if (!source) return;
        auto decoded = source->imageAtIndex(0);
        if (!decoded || decoded->isNull()) return;
        // Upright: the photo's orientation is applied to the pixels.
        const platform::Image image(decoded->uprightPixels(), decoded->scale());
        platform::AnyMap info;
        info[kOriginalPhotoPathKey] = path;
        if (completion) completion(image, info, false);
      });
}

std::string PhotoPickerImageService::videoFile(const media::PhotoAsset& asset) const {
  auto file = library_->videoFile(asset.localIdentifier);
  // A failure becomes an empty string, so callers test for empty rather than for an error.
  return file ? file.value().string() : std::string();
}

std::uintmax_t PhotoPickerImageService::fileSize(const media::PhotoAsset& asset) const {
  // The name becomes part of a path below, so one that is not a plain path component is refused
  // and counts as size 0.
  if (!platform::safePathComponent(asset.fileName)) return 0;
  std::error_code ec;
  // The error_code form does not throw; a missing file ends up as 0.
  const auto size = std::filesystem::file_size(library_->root() / "Assets" / asset.fileName, ec);
  return ec ? 0 : size;
}

}  // namespace ovra
