/*
 * Feeds one input to the image parsers and throws the results away, so what it can find is a
 * crash, a hang or a sanitizer report. The decoder pass ends early when no source can be made from
 * the bytes; the EXIF pass tries the same bytes both as a bare TIFF block and as a JPEG.
 */
#include "ImageFuzzTarget.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/media/image/ExifReader.h"
#include "platform/media/image/ImageFormat.h"
#include "platform/media/image/ImageSource.h"

namespace ovra::fuzz {

namespace {
// Enough frames to reach disposal and replay paths while keeping each run short.
constexpr int kFramesPerRun = 4;
}  // namespace

void runImageDecoders(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  (void)platform::media::sniffImageFormat(bytes);
  auto source = platform::media::ImageSource::fromData(std::move(bytes));
  if (!source) return;
  // A 10-frame animation gives min(10, 4) = 4; a still with one frame also skips the jump back
  // below.
  const int frames = std::min(source->frameCount(), kFramesPerRun);
  for (int i = 0; i < frames; ++i) {
    (void)source->frameInfo(i);
    (void)source->imageAtIndex(i);
  }
  if (frames > 1) (void)source->imageAtIndex(0);  // a jump back replays
  (void)source->thumbnail(32);
}

void runExifReader(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (auto tag = platform::media::exifOrientationFromTiff(bytes)) {
    (void)platform::media::orientationFromExif(*tag);
  }
  (void)platform::media::jpegExifOrientation(bytes);
}

}  // namespace ovra::fuzz
