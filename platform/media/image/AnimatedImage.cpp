/*
 * Holds decoded frames beside a list of durations that the constructor forces to the same length
 * with positive times, so one index check serves both. Decoding is left to ImageSource, whose
 * errors are passed on unchanged. A streamed image goes through the same constructor with its
 * first frame and then gets its stream attached.
 */
#include "platform/media/image/AnimatedImage.h"

#include <numeric>

#include "platform/media/image/ImageSource.h"

namespace ovra::platform::media {
namespace {

constexpr double kDefaultFrameDuration = 0.1;

}  // namespace

AnimatedImage::AnimatedImage(std::vector<Image> frames, std::vector<double> durations,
                             int loopCount)
    : frames_(std::move(frames)), durations_(std::move(durations)), loopCount_(loopCount) {
  // Pads missing durations and cuts surplus ones: three frames with {0.04, 0} end up as {0.04,
  // 0.1, 0.1}.
  durations_.resize(frames_.size(), kDefaultFrameDuration);
  for (double& d : durations_) {
    // Written as a negation so that NaN is replaced too.
    if (!(d > 0)) d = kDefaultFrameDuration;
  }
}

MediaExpected<AnimatedImage> AnimatedImage::fromData(std::string bytes, double scale) {
  auto source = ImageSource::fromData(std::move(bytes));
  if (!source) return source.error();
  return source->animatedImage(scale);
}

MediaExpected<AnimatedImage> AnimatedImage::fromFile(const std::filesystem::path& path,
                                                     double scale) {
  auto source = ImageSource::fromFile(path);
  if (!source) return source.error();
  return source->animatedImage(scale);
}

AnimatedImage AnimatedImage::streamed(Image firstFrame,
                                      std::shared_ptr<const AnimationStream> stream) {
  // Without a stream or durations the 0.0 is turned into the default 0.1 s by the constructor.
  const double first = stream && !stream->durations.empty() ? stream->durations[0] : 0.0;
  AnimatedImage image({std::move(firstFrame)}, {first}, stream ? stream->loopCount : 0);
  image.stream_ = std::move(stream);
  return image;
}

const Image& AnimatedImage::firstFrame() const { return frame(0); }

const Image& AnimatedImage::frame(int index) const {
  // The result is a reference, so a bad index needs a null image that outlives the call.
  static const Image kNull;
  if (index < 0 || index >= frameCount()) return kNull;
  return frames_[index];
}

double AnimatedImage::duration(int index) const {
  if (index < 0 || index >= frameCount()) return 0;
  return durations_[index];
}

double AnimatedImage::totalDuration() const {
  // For a streamed animation this is the first frame's time alone; the times of all its frames are
  // in stream()->durations.
  return std::accumulate(durations_.begin(), durations_.end(), 0.0);
}

}  // namespace ovra::platform::media
