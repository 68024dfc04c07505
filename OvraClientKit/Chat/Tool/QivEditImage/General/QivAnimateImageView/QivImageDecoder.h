// Reads image data for the animated image: sniffs its type, opens it through the platform's
// capped image source and answers the frame count, the loop count and each frame's decoded
// picture, duration and properties. WebP is recognised but no frames are read from it.
// Safe to use from several threads at once (the view's decode worker and the main queue).
//
//   auto decoder = std::make_shared<QivImageDecoder>();
//   decoder->decoderWithData(bytes, 2.0);
//   auto frame = decoder->imageFrameAtIndex(3);   // null past the end or when it fails
#pragma once

#include <QSizeF>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "OvraClientKit/Chat/Tool/QivEditImage/General/QivAnimateImageView/QivImageCoder.h"
#include "platform/ui/Image.h"

namespace ovra {

namespace platform::media {
class ImageSource;
}

struct QivImageFrame;

class QivImageDecoder {
 public:
  QivImageDecoder();
  virtual ~QivImageDecoder();
  QivImageDecoder(const QivImageDecoder&) = delete;
  QivImageDecoder& operator=(const QivImageDecoder&) = delete;

  // Keeps the data and scale, sniffs the type and opens the source (startDecoder).
  void decoderWithData(std::string data, double scale);
  void startDecoder();

  const std::string& data() const { return data_; }
  double scale() const { return scale_; }
  QivImageType imageType() const { return imageType_; }
  std::int64_t frameCount() const { return frameCount_; }
  std::int64_t loopCount() const { return loopCount_; }

  // Virtual so that a test can stand in a slow or failing decoder.
  virtual std::shared_ptr<QivImageFrame> imageFrameAtIndex(std::uint64_t index) const;
  virtual platform::Image imageAtIndex(std::uint64_t index) const;
  virtual double imageDurationAtIndex(std::uint64_t index) const;

  std::int64_t loopCountForGifData() const;
  double totalTimeOfLoopOnce() const;
  // The sum of the durations, worked out once.
  double totalTime() const;
  QSizeF canvasSize() const;

  // A frame's display time from its GIF delays: the unclamped one, the clamped one in place
  // of a negative unclamped one, 0 without; anything below 0.02 s lasts 0.1 s.
  static double frameDelay(std::optional<double> unclampedDelay,
                           std::optional<double> clampedDelay);

 protected:
  // Opens the source and counts its frames; none when the data cannot be read (frameCount
  // stays 1 and every reader gives nothing).
  void imageFrameCount();

 private:
  bool inRange(std::uint64_t index) const {
    return index < static_cast<std::uint64_t>(frameCount_);
  }

  std::string data_;
  double scale_ = 1;
  QivImageType imageType_ = QivImageTypeUnknown;
  std::int64_t frameCount_ = 1;
  std::int64_t loopCount_ = 1;
  mutable std::atomic<double> totalTime_{0};
  // The source decodes one frame at a time.
  mutable std::mutex sourceMutex_;
  std::unique_ptr<platform::media::ImageSource> imageSource_;
};

}  // namespace ovra
