// An image over all the frames of its data: it shows frame 0 like any image and answers for
// the others through its decoder, so that QivImageView can play it. Copies share the frames,
// and so does a plain platform::Image made from it (the frames ride along as its frame
// source; fromImage finds them again). Named images come from the main resource folder with
// scale suffixes and seven extensions tried.
//
//   QivImage sticker = QivImage::imageNamed("Resources.bundle/StickingImages/stickers_3");
//   if (!sticker.isNull() && sticker.frameCount() > 1) view->setImage(sticker);
#pragma once

#include <QString>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "OvraClientKit/Chat/Tool/QivEditImage/General/QivAnimateImageView/QivImageCoder.h"
#include "platform/ui/Image.h"

namespace ovra {

class QivImageDecoder;
struct QivImageFrame;

class QivImage : public platform::Image {
 public:
  // None (a null image).
  QivImage() = default;

  // Loads name from the main resource folder (see the header comment); none when missing.
  static QivImage imageNamed(const QString& name);
  // Scale suffixes to try, by the main screen's scale: [1, 2, 3], [2, 3, 1] or [3, 2, 1].
  static std::vector<double> preferredScales();
  static QivImage imageWithContentsOfFile(const std::filesystem::path& path);
  // At the main screen's scale.
  static QivImage imageWithData(std::string data);
  // A scale of 0 or less means the main screen's. None for empty data, an unreadable type or
  // a first frame that cannot be made.
  static QivImage imageWithData(std::string data, double scale);
  // Over a decoder already set up (a decoder of one's own, e.g. in tests).
  static QivImage imageWithDecoder(std::shared_ptr<QivImageDecoder> decoder, double scale);
  // The QivImage an image carries, or none for a plain image.
  static QivImage fromImage(const platform::Image& image);

  QivImageType imageType() const;
  std::int64_t frameCount() const;
  std::int64_t loopCount() const;
  double totalTime() const;
  // Bytes per row times height of frame 0.
  std::uint64_t imageFrameBytes() const;
  std::uint64_t animatedImageMemorySize() const;

  // Frame index, from the preloaded frames when preloading is on; null past the end or for a
  // frame that failed.
  std::shared_ptr<const QivImageFrame> imageFrameAtIndex(std::uint64_t index) const;
  platform::Image imageAtIndex(std::uint64_t index) const;
  // 0 past the end.
  double imageDurationAtIndex(std::uint64_t index) const;

  bool preloadAllAnimatedImageFrames() const;
  // On: decodes every frame now and keeps them; off: drops them.
  void setPreloadAllAnimatedImageFrames(bool preload);

  // Both share one set of frames.
  bool isSameImage(const QivImage& other) const { return state_ && state_ == other.state_; }

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace ovra
