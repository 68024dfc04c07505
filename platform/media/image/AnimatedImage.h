// A decoded image with all its frames: each frame an Image (scale, orientation) with the
// time it is shown, and how often the sequence plays. A still is one frame. Cheap to copy
// (the frames share their pixels). A streamed animation holds its first frame only and
// where its encoded bytes are (AnimationStream): a player (AnimatedImagePlayer) decodes the
// others one at a time while it is shown.
//
//   auto gif = AnimatedImage::fromData(bytes, 2.0);   // GIF, WebP, or any still
//   if (gif) view.setImage(gif->firstFrame());
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/MediaError.h"
#include "platform/media/image/ImageFormat.h"
#include "platform/ui/Image.h"

namespace ovra::platform::media {

// The encoded animation behind a streamed AnimatedImage.
struct AnimationStream {
  // Where the bytes are: a file read when the animation plays, or bytes kept (a fetch).
  std::filesystem::path file;
  std::shared_ptr<const std::string> bytes;
  // Longer side in pixels a frame is shown at (0: as stored), and pixels per point.
  int maxPixelSize = 0;
  double scale = 1.0;
  // Each frame's time in seconds, as players show it; its size is the frame count.
  std::vector<double> durations;
  int loopCount = 0;
  // Stored size of the canvas the decoder composes frames on.
  int canvasWidth = 0;
  int canvasHeight = 0;
};

class AnimatedImage {
 public:
  AnimatedImage() = default;
  // durations[i] in seconds; a missing or non-positive entry counts as 0.1 s.
  AnimatedImage(std::vector<Image> frames, std::vector<double> durations, int loopCount = 0);

  // Decodes every frame of any supported format (stills too) through ImageSource.
  static MediaExpected<AnimatedImage> fromData(std::string bytes, double scale = 1.0);
  static MediaExpected<AnimatedImage> fromFile(const std::filesystem::path& path,
                                               double scale = 1.0);
  // firstFrame shown now, the rest decoded from stream while a player plays it.
  static AnimatedImage streamed(Image firstFrame, std::shared_ptr<const AnimationStream> stream);

  bool isNull() const { return frames_.empty(); }
  // Frames decoded and held (a streamed animation holds one).
  int frameCount() const { return static_cast<int>(frames_.size()); }
  bool isAnimated() const { return frames_.size() > 1 || stream_; }
  const std::vector<Image>& frames() const { return frames_; }
  bool isStreamed() const { return stream_ != nullptr; }
  const std::shared_ptr<const AnimationStream>& stream() const { return stream_; }
  // The frame shown when the image is not playing (frame 0); null when empty.
  const Image& firstFrame() const;
  const Image& frame(int index) const;
  double duration(int index) const;
  double totalDuration() const;
  // 0 forever.
  int loopCount() const { return loopCount_; }
  // Size in points of the first frame.
  QSizeF size() const { return firstFrame().size(); }
  // The encoded format it was decoded from (Unknown when made from frames).
  ImageFormat sourceFormat() const { return sourceFormat_; }
  void setSourceFormat(ImageFormat format) { sourceFormat_ = format; }

 private:
  std::vector<Image> frames_;
  std::vector<double> durations_;
  int loopCount_ = 0;
  std::shared_ptr<const AnimationStream> stream_;
  ImageFormat sourceFormat_ = ImageFormat::Unknown;
};

}  // namespace ovra::platform::media
