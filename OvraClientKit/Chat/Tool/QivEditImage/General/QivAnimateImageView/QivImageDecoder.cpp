/*
 * Turns a block of image bytes into a frame count, a loop count and single decoded frames.
 * decoderWithData stores the bytes, resets the cached figures, sniffs the type and opens the
 * source; the readers then answer from what that left behind. sourceMutex_ guards the source and
 * is not recursive, so readers that call one another do so without holding it. The other plain
 * fields are read without a lock, so decoderWithData has to finish before other threads start
 * reading.
 */
#include "OvraClientKit/Chat/Tool/QivEditImage/General/QivAnimateImageView/QivImageDecoder.h"

#include <utility>

#include "OvraClientKit/Chat/Tool/QivEditImage/General/QivAnimateImageView/QivImageFrame.h"
#include "platform/media/image/ImageSource.h"

namespace ovra {
namespace {

constexpr double kShortestDelay = 0.02;
constexpr double kDefaultDelay = 0.1;

// The EXIF value an orientation was read from (the source keeps the mapped orientation).
std::int64_t exifValueOf(platform::ImageOrientation orientation) {
  // Right gives 6 here, which QivUIImageOrientationFromEXIFValue turns into 3, the number the
  // frame carries; the round trip keeps that number independent of the platform enum's own values.
  switch (orientation) {
    case platform::ImageOrientation::Up:
      return 1;
    case platform::ImageOrientation::UpMirrored:
      return 2;
    case platform::ImageOrientation::Down:
      return 3;
    case platform::ImageOrientation::DownMirrored:
      return 4;
    case platform::ImageOrientation::LeftMirrored:
      return 5;
    case platform::ImageOrientation::Right:
      return 6;
    case platform::ImageOrientation::RightMirrored:
      return 7;
    case platform::ImageOrientation::Left:
      return 8;
  }
  return 1;
}

}  // namespace

QivImageDecoder::QivImageDecoder() = default;
// Defined here because the header only forward-declares ImageSource, and unique_ptr needs the
// complete type to delete it.
QivImageDecoder::~QivImageDecoder() = default;

void QivImageDecoder::decoderWithData(std::string data, double scale) {
  data_ = std::move(data);
  scale_ = scale;
  // One loop and one frame are what remains when the source cannot be opened. A total of 0 marks
  // the sum as not worked out, so new data never answers with the old data's time.
  loopCount_ = 1;
  totalTime_ = 0;
  frameCount_ = 1;
  imageType_ = imageDataType(data_);
  startDecoder();
}

void QivImageDecoder::startDecoder() {
  // The source must be open first, because the loop count is read from it.
  imageFrameCount();
  if (imageType_ == QivImageTypeGIF || imageType_ == QivImageTypePNG ||
      imageType_ == QivImageTypeWebP) {
    loopCount_ = loopCountForGifData();
  }
}

void QivImageDecoder::imageFrameCount() {
  std::lock_guard lock(sourceMutex_);
  imageSource_.reset();
  // Every cap of the media layer applies here: a crafted file is refused before it is read.
  auto source = platform::media::ImageSource::fromData(data_);
  if (!source) return;
  imageSource_ = std::make_unique<platform::media::ImageSource>(std::move(*source));
  frameCount_ = imageSource_->frameCount();
}

std::int64_t QivImageDecoder::loopCountForGifData() const {
  if (imageType_ == QivImageTypeWebP) return 1;
  std::lock_guard lock(sourceMutex_);
  if (!imageSource_ || imageSource_->format() != platform::media::ImageFormat::GIF) return 1;
  return imageSource_->loopCount();
}

// An unclamped 0.05 stays 0.05, 0.01 becomes 0.1, and -1 with a clamped 0.04 gives 0.04. A clamped
// delay without an unclamped one is not used, so that case also ends at 0.1.
double QivImageDecoder::frameDelay(std::optional<double> unclamped, std::optional<double> clamped) {
  double delay = 0;
  if (unclamped) {
    delay = *unclamped;
    if (delay < 0 && clamped) delay = *clamped;
  }
  return delay < kShortestDelay ? kDefaultDelay : delay;
}

double QivImageDecoder::imageDurationAtIndex(std::uint64_t index) const {
  if (!inRange(index)) return 0;
  if (imageType_ == QivImageTypeWebP) return frameDelay(std::nullopt, std::nullopt);
  std::lock_guard lock(sourceMutex_);
  if (!imageSource_ || imageSource_->format() != platform::media::ImageFormat::GIF)
    return frameDelay(std::nullopt, std::nullopt);
  const auto info = imageSource_->frameInfo(static_cast<int>(index));
  return frameDelay(info.delay, info.clampedDelay);
}

platform::Image QivImageDecoder::imageAtIndex(std::uint64_t index) const {
  if (!inRange(index) || imageType_ == QivImageTypeWebP) return platform::Image();
  QImage pixels;
  {
    // Only the source's own decode runs under the lock; the redraw below is outside it, so other
    // threads can query the source meanwhile.
    std::lock_guard lock(sourceMutex_);
    if (!imageSource_) return platform::Image();
    auto frame = imageSource_->imageAtIndex(static_cast<int>(index), scale_);
    if (!frame) return platform::Image();
    pixels = frame->pixels();
  }
  QImage decoded = QivCGImageCreateDecodedCopy(pixels, true);
  // When the redraw fails, the source's pixels are used as they are.
  return platform::Image(decoded.isNull() ? pixels : decoded, scale_);
}

std::shared_ptr<QivImageFrame> QivImageDecoder::imageFrameAtIndex(std::uint64_t index) const {
  if (!inRange(index)) return nullptr;
  auto frame = std::make_shared<QivImageFrame>();
  frame->index = index;
  if (imageType_ == QivImageTypeWebP) return frame;
  // Called before the lock is taken, as imageAtIndex is after its release: both lock sourceMutex_
  // themselves and would deadlock inside the block.
  frame->duration = imageDurationAtIndex(index);
  {
    std::lock_guard lock(sourceMutex_);
    if (imageSource_) {
      const auto info = imageSource_->frameInfo(static_cast<int>(index));
      frame->width = info.pixelWidth;
      frame->height = info.pixelHeight;
      frame->imageOrientation =
          QivUIImageOrientationFromEXIFValue(exifValueOf(imageSource_->orientation()));
    }
  }
  frame->image = imageAtIndex(index);
  return frame;
}

double QivImageDecoder::totalTimeOfLoopOnce() const {
  double sum = 0;
  for (std::int64_t i = 0; i < frameCount_; ++i) sum += imageDurationAtIndex(i);
  return sum;
}

double QivImageDecoder::totalTime() const {
  // Two threads may both find 0 and add up the durations; they store the same sum, so no lock is
  // needed.
  const double cached = totalTime_.load();
  if (cached != 0) return cached;
  const double sum = totalTimeOfLoopOnce();
  totalTime_.store(sum);
  return sum;
}

QSizeF QivImageDecoder::canvasSize() const {
  if (imageType_ == QivImageTypeWebP) return QSizeF(100, 100);
  std::lock_guard lock(sourceMutex_);
  if (!imageSource_) return QSizeF(0, 0);
  const auto info = imageSource_->frameInfo(0);
  return QSizeF(info.pixelWidth, info.pixelHeight);
}

}  // namespace ovra
