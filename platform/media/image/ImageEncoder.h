// Encodes Images for files and uploads: JPEG (quality 0-1, TurboJPEG), PNG, WebP still and
// animated (libwebp). The orientation is baked into the pixels, so the output always shows
// upright without an orientation tag; JPEG has no alpha (transparent areas come out black).
//
//   auto bytes = ImageEncoder::jpeg(photo, 1.0);
//   if (!bytes) return bytes.error();
//   auto thumb = ImageEncoder::thumbnailJpeg(fileBytes, 198, 264, 0.1);  // the client's form
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/media/MediaError.h"
#include "platform/ui/Image.h"

namespace ovra::platform::media {

class AnimatedImage;

class ImageEncoder {
 public:
  // quality is clamped to 0..1 (0 the smallest file, 1 the best picture).
  static MediaExpected<std::string> jpeg(const Image& image, double quality);
  static MediaExpected<std::string> png(const Image& image);
  static MediaExpected<std::string> webp(const Image& image, double quality, bool lossless = false);
  // Every frame at the first frame's size, with its duration and the loop count.
  static MediaExpected<std::string> animatedWebp(const AnimatedImage& image, double quality,
                                                 bool lossless = false);

  // Encoded image bytes decoded (caps apply), turned upright, scaled to width x height and
  // encoded as JPEG at quality; nullopt when the bytes are no image. When the upright picture
  // is the transpose of the asked shape (the size was measured on stored, unrotated pixels),
  // the sides are swapped rather than the picture distorted. The messaging client's
  // thumbnail encoder has this form.
  static std::optional<std::string> thumbnailJpeg(std::string_view bytes, int width, int height,
                                                  double quality);
};

}  // namespace ovra::platform::media
