// The decoder interface behind ImageSource: one implementation per library (TurboJPEG,
// libpng, giflib, libwebp, libheif, Qt's readers). Opening reads headers only and checks
// MediaLimits; pixels are decoded frame by frame when asked. Not thread-safe: one user at a
// time (ImageSource serialises).
#pragma once

#include <QImage>
#include <memory>
#include <string>

#include "platform/media/MediaError.h"
#include "platform/media/image/ImageInfo.h"

namespace ovra::platform::media {

using SharedBytes = std::shared_ptr<const std::string>;

class ImageDecoder {
 public:
  virtual ~ImageDecoder() = default;

  virtual const ImageInfo& info() const = 0;
  virtual ImageFrameInfo frameInfo(int index) const;
  // Frame index as stored (orientation not applied), ARGB32 or RGB32. With minLongSide > 0
  // a decoder that can scale while decoding may return a smaller picture whose longer side
  // is still at least minLongSide; callers scale the rest.
  virtual MediaExpected<QImage> decodeFrame(int index, int minLongSide) = 0;

  // Picks the decoder by signature; Unsupported for JPEG 2000 and unknown data.
  static MediaExpected<std::unique_ptr<ImageDecoder>> open(SharedBytes bytes);
};

// Corrupt for a side <= 0; TooLarge past the side or pixel caps of MediaLimits.
MediaStatus checkImageSize(long long width, long long height);
// TooLarge past the frame cap or the decoded-pixels-per-file cap.
MediaStatus checkAnimationSize(long long frames, long long pixelsPerFrame);

// The decoders, one per library (each in its own file).
MediaExpected<std::unique_ptr<ImageDecoder>> openJpegDecoder(SharedBytes bytes);
MediaExpected<std::unique_ptr<ImageDecoder>> openPngDecoder(SharedBytes bytes);
MediaExpected<std::unique_ptr<ImageDecoder>> openGifDecoder(SharedBytes bytes);
MediaExpected<std::unique_ptr<ImageDecoder>> openWebpDecoder(SharedBytes bytes);
MediaExpected<std::unique_ptr<ImageDecoder>> openHeifDecoder(SharedBytes bytes);
MediaExpected<std::unique_ptr<ImageDecoder>> openQtImageDecoder(SharedBytes bytes,
                                                                ImageFormat format);

}  // namespace ovra::platform::media
