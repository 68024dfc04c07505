// Encoded image data (bytes or a file) opened for reading: format, size, frames, loop count,
// orientation and per-frame timing without decoding pixels; frames decoded on demand and
// thumbnails decoded at reduced size where the codec allows. The only way outside image
// bytes become pixels (platform/ui's Image::fromFile/fromData are for bundle resources).
// Every cap of MediaLimits is checked before memory is spent. Use from one thread at a time.
//
//   auto source = ImageSource::fromData(bytes);
//   if (!source) return source.error();            // Corrupt, TooLarge, Unsupported, ...
//   auto thumb = source->thumbnail(320);           // upright, longer side <= 320 px
//   auto frame = source->imageAtIndex(3);          // as stored, tagged with the orientation
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/media/MediaError.h"
#include "platform/media/image/ImageInfo.h"
#include "platform/ui/Image.h"

namespace ovra::platform::media {

class AnimatedImage;
class ImageDecoder;

class ImageSource {
 public:
  static MediaExpected<ImageSource> fromData(std::string bytes);
  // NotFound for a missing file, TooLarge past the file-size cap; never follows a symlink.
  static MediaExpected<ImageSource> fromFile(const std::filesystem::path& path);

  ImageSource(ImageSource&&) noexcept;
  ImageSource& operator=(ImageSource&&) noexcept;
  ~ImageSource();

  const ImageInfo& info() const;
  ImageFormat format() const { return info().format; }
  int frameCount() const { return info().frameCount; }
  int loopCount() const { return info().loopCount; }
  ImageOrientation orientation() const { return info().orientation; }
  // Zeroes for an index out of range.
  ImageFrameInfo frameInfo(int index) const;

  // Frame index at scale (pixels per point), its pixels as stored and tagged with the
  // file's orientation. Frames in order cost one decode each; going back replays.
  MediaExpected<Image> imageAtIndex(int index, double scale = 1.0);
  // Every frame with its clamped delay and the loop count (a still gives one frame).
  MediaExpected<AnimatedImage> animatedImage(double scale = 1.0);
  // Frame 0 upright (orientation applied, Up), its longer side at most maxPixelSize pixels,
  // never enlarged; decoded at a reduced size where the codec can (JPEG, WebP).
  MediaExpected<Image> thumbnail(int maxPixelSize, double scale = 1.0);

 private:
  explicit ImageSource(std::unique_ptr<ImageDecoder> decoder);
  std::unique_ptr<ImageDecoder> decoder_;
};

}  // namespace ovra::platform::media
