#include "platform/media/image/ImageSource.h"

#include <utility>

#include "platform/foundation/Paths.h"
#include "platform/foundation/WorkMeter.h"
#include "platform/media/MediaLimits.h"
#include "platform/media/image/AnimatedImage.h"
#include "platform/media/image/ImageDecoder.h"
#include "platform/media/image/ImageScaler.h"

namespace ovra::platform::media {

MediaExpected<ImageSource> ImageSource::fromData(std::string bytes) {
  auto decoder = ImageDecoder::open(std::make_shared<const std::string>(std::move(bytes)));
  if (!decoder) return decoder.error();
  return ImageSource(std::move(*decoder));
}

MediaExpected<ImageSource> ImageSource::fromFile(const std::filesystem::path& path) {
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(path, ec);
  if (ec || !std::filesystem::exists(status)) {
    return mediaError(MediaErrorKind::NotFound, "no image file");
  }
  if (!std::filesystem::is_regular_file(status)) {
    return mediaError(MediaErrorKind::Refused, "not a regular file");
  }
  const auto size = std::filesystem::file_size(path, ec);
  if (!ec && static_cast<long long>(size) > MediaLimits::kMaxImageFileBytes) {
    return mediaError(MediaErrorKind::TooLarge, "image file too large");
  }
  auto bytes = readFile(path, MediaLimits::kMaxImageFileBytes);
  if (!bytes) return mediaError(MediaErrorKind::Io, "image file unreadable");
  return fromData(std::move(*bytes));
}

ImageSource::ImageSource(std::unique_ptr<ImageDecoder> decoder) : decoder_(std::move(decoder)) {}
ImageSource::ImageSource(ImageSource&&) noexcept = default;
ImageSource& ImageSource::operator=(ImageSource&&) noexcept = default;
ImageSource::~ImageSource() = default;

const ImageInfo& ImageSource::info() const { return decoder_->info(); }

ImageFrameInfo ImageSource::frameInfo(int index) const { return decoder_->frameInfo(index); }

MediaExpected<Image> ImageSource::imageAtIndex(int index, double scale) {
  auto pixels = decoder_->decodeFrame(index, 0);
  if (!pixels) return pixels.error();
  WorkMeter::addDecodedPixels(std::int64_t(pixels->width()) * pixels->height());
  return Image(std::move(*pixels), scale, orientation());
}

MediaExpected<AnimatedImage> ImageSource::animatedImage(double scale) {
  std::vector<Image> frames;
  std::vector<double> durations;
  frames.reserve(frameCount());
  for (int i = 0; i < frameCount(); ++i) {
    auto frame = imageAtIndex(i, scale);
    if (!frame) return frame.error();
    frames.push_back(std::move(*frame));
    durations.push_back(frameInfo(i).clampedDelay);
  }
  AnimatedImage image(std::move(frames), std::move(durations), loopCount());
  image.setSourceFormat(format());
  return image;
}

MediaExpected<Image> ImageSource::thumbnail(int maxPixelSize, double scale) {
  if (maxPixelSize <= 0) return mediaError(MediaErrorKind::Refused, "thumbnail size must be > 0");
  auto pixels = decoder_->decodeFrame(0, maxPixelSize);
  if (!pixels) return pixels.error();
  WorkMeter::addDecodedPixels(std::int64_t(pixels->width()) * pixels->height());
  const QImage upright = Image(std::move(*pixels), 1.0, orientation()).uprightPixels();
  return Image(scaledToFit(upright, maxPixelSize), scale);
}

}  // namespace ovra::platform::media
