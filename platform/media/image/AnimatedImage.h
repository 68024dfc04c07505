// A decoded image with all its frames: each frame an Image (scale, orientation) with the
// time it is shown, and how often the sequence plays. A still is one frame. Cheap to copy
// (the frames share their pixels).
//
//   auto gif = AnimatedImage::fromData(bytes, 2.0);   // GIF, WebP, or any still
//   if (gif) view.setImage(gif->firstFrame());
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/media/MediaError.h"
#include "platform/media/image/ImageFormat.h"
#include "platform/ui/Image.h"

namespace ovra::platform::media {

class AnimatedImage {
 public:
  AnimatedImage() = default;
  // durations[i] in seconds; a missing or non-positive entry counts as 0.1 s.
  AnimatedImage(std::vector<Image> frames, std::vector<double> durations, int loopCount = 0);

  // Decodes every frame of any supported format (stills too) through ImageSource.
  static MediaExpected<AnimatedImage> fromData(std::string bytes, double scale = 1.0);
  static MediaExpected<AnimatedImage> fromFile(const std::filesystem::path& path,
                                               double scale = 1.0);

  bool isNull() const { return frames_.empty(); }
  int frameCount() const { return static_cast<int>(frames_.size()); }
  bool isAnimated() const { return frames_.size() > 1; }
  const std::vector<Image>& frames() const { return frames_; }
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
  ImageFormat sourceFormat_ = ImageFormat::Unknown;
};

}  // namespace ovra::platform::media
