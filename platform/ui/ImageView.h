// Shows an Image in its bounds by a content mode, or plays a list of frames on the main
// queue's clock (animationImages). Owned like any view.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/foundation/MainQueue.h"
#include "platform/ui/Image.h"
#include "platform/ui/View.h"

namespace ovra::platform {

enum class ContentMode {
  ScaleToFill,
  ScaleAspectFit,
  ScaleAspectFill,
  Redraw,
  Center,
  Top,
  Bottom,
  Left,
  Right,
  TopLeft,
  TopRight,
  BottomLeft,
  BottomRight,
};

class ImageView : public View {
  Q_OBJECT

 public:
  explicit ImageView(const QRectF& frame = QRectF());
  explicit ImageView(const Image& image);
  ~ImageView() override;

  const Image& image() const { return image_; }
  void setImage(const Image& image);
  // Counts setImage and setAnimationImages calls, so an asynchronous loader can tell that
  // someone else set the view's content after it started.
  std::uint64_t contentGeneration() const { return contentGeneration_; }
  ContentMode contentMode() const { return contentMode_; }
  void setContentMode(ContentMode mode);

  // Frames shown one after another over animationDuration (default: 1/30 s per frame).
  void setAnimationImages(std::vector<Image> images);
  const std::vector<Image>& animationImages() const { return frames_; }
  Duration animationDuration() const { return animationDuration_; }
  void setAnimationDuration(Duration duration) { animationDuration_ = duration; }
  // 0 repeats forever.
  int animationRepeatCount() const { return repeatCount_; }
  void setAnimationRepeatCount(int count) { repeatCount_ = count; }
  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return animating_; }
  // Index of the frame on show while animating, or -1.
  int currentFrameIndex() const { return animating_ ? frameIndex_ : -1; }

  // Where the image is drawn for the current bounds and content mode.
  QRectF imageRect() const;
  QSizeF sizeThatFits(const QSizeF& size) const override;
  void draw(QPainter& painter) override;
  std::string debugDescription() const override;

 private:
  const Image& shownImage() const;
  void advanceFrame();

  Image image_;
  std::uint64_t contentGeneration_ = 0;
  ContentMode contentMode_ = ContentMode::ScaleToFill;
  std::vector<Image> frames_;
  Duration animationDuration_{};
  int repeatCount_ = 0;
  bool animating_ = false;
  int frameIndex_ = 0;
  int passes_ = 0;
  Timer timer_;
};

}  // namespace ovra::platform
