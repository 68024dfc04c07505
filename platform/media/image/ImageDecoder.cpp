/*
 * Picks a decoder for a block of image bytes and holds size checks that decoders share.
 * ImageDecoder::open turns away empty and oversized data, reads the signature and hands the bytes
 * to the matching opener. The GIF and HEIF openers call checkImageSize on the header's dimensions
 * before any pixels are decoded, and the GIF one adds checkAnimationSize for its frames.
 */
#include "platform/media/image/ImageDecoder.h"

#include <string>

#include "platform/media/MediaLimits.h"

namespace ovra::platform::media {

ImageFrameInfo ImageDecoder::frameInfo(int index) const {
  ImageFrameInfo frame;
  // An index out of range gives a default-made record rather than an error, and
  // GifDecoder::frameInfo builds on that.
  if (index < 0 || index >= info().frameCount) return frame;
  frame.pixelWidth = info().pixelWidth;
  frame.pixelHeight = info().pixelHeight;
  return frame;
}

MediaExpected<std::unique_ptr<ImageDecoder>> ImageDecoder::open(SharedBytes bytes) {
  if (!bytes || bytes->empty()) return mediaError(MediaErrorKind::Corrupt, "empty image data");
  if (static_cast<long long>(bytes->size()) > MediaLimits::kMaxImageFileBytes) {
    return mediaError(MediaErrorKind::TooLarge, "image file too large");
  }
  const ImageFormat format = sniffImageFormat(*bytes);
  switch (format) {
    case ImageFormat::JPEG:
      return openJpegDecoder(std::move(bytes));
    case ImageFormat::PNG:
      return openPngDecoder(std::move(bytes));
    case ImageFormat::GIF:
      return openGifDecoder(std::move(bytes));
    case ImageFormat::WebP:
      return openWebpDecoder(std::move(bytes));
    case ImageFormat::HEIF:
      return openHeifDecoder(std::move(bytes));
    case ImageFormat::TIFF:
    case ImageFormat::BMP:
    case ImageFormat::ICO:
    case ImageFormat::ICNS:
      // One opener serves these four formats, so it is told which was found.
      return openQtImageDecoder(std::move(bytes), format);
    case ImageFormat::JPEG2000:
      return mediaError(MediaErrorKind::Unsupported, "JPEG 2000 images are not supported");
    case ImageFormat::Unknown:
      break;
  }
  return mediaError(MediaErrorKind::Unsupported, "not a known image format");
}

MediaStatus checkImageSize(long long width, long long height) {
  if (width <= 0 || height <= 0) return mediaError(MediaErrorKind::Corrupt, "image has no size");
  // The sides are tested first, so the product is only taken of capped numbers and can't overflow.
  if (width > MediaLimits::kMaxImageSide || height > MediaLimits::kMaxImageSide ||
      width * height > MediaLimits::kMaxImagePixels) {
    return mediaError(MediaErrorKind::TooLarge,
                      "image too large: " + std::to_string(width) + "x" + std::to_string(height));
  }
  return {};
}

MediaStatus checkAnimationSize(long long frames, long long pixelsPerFrame) {
  if (frames > MediaLimits::kMaxAnimationFrames) {
    return mediaError(MediaErrorKind::TooLarge,
                      "animation has too many frames: " + std::to_string(frames));
  }
  // The frame count is capped by now, which helps keep this product in range; 200 frames of
  // 500x500 count as 50 million pixels.
  if (frames * pixelsPerFrame > MediaLimits::kMaxDecodedPixelsPerFile) {
    return mediaError(MediaErrorKind::TooLarge, "animation too large to decode");
  }
  return {};
}

}  // namespace ovra::platform::media
