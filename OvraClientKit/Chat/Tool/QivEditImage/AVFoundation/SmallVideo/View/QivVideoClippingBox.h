// The range box of the video trim bar: an inner frame over the thumbnail strip with a
// draggable "||" handle at each end, the strip dimmed outside the range. Handle moves are
// reported as a QivVideoClippingState; a move that would leave the strip or make the range
// shorter than 1 s is refused (and only logged). Owned by QivEditVideoClipping.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/ui/View.h"

namespace ovra {

namespace platform {
class GestureRecognizer;
class Label;
}  // namespace platform

// One handle report: which handle, where it is (a share of the box's width: the inner
// frame's x for the left handle, the right handle's x for the right one) and the phase
// (1 began, 2 changed, 3 ended, cancelled or failed).
struct QivVideoClippingState {
  bool isRightHandle = false;
  double progress = 0;
  std::int64_t phase = 0;
};

class QivVideoClippingBox : public platform::View {
 public:
  static constexpr double kMinimumDuration = 1.0;  // seconds
  static constexpr double kHandleWidth = 10;
  static constexpr double kTouchMargin = 15;

  explicit QivVideoClippingBox(const QRectF& frame = QRectF());
  ~QivVideoClippingBox() override;

  double totalDuration() const { return totalDuration_; }
  void setTotalDuration(double seconds) { totalDuration_ = seconds; }
  platform::View* boxInside() const { return boxInside_; }
  platform::Label* leftTime() const { return leftTime_; }
  platform::Label* rightTime() const { return rightTime_; }
  void setChangeClippingRange(std::function<void(QivVideoClippingState)> callback) {
    changeClippingRange_ = std::move(callback);
  }

  // The pan of either handle (the recogniser's view tells which).
  void changeClippingRange(platform::GestureRecognizer& pan);
  bool pointInside(const QPointF& point, const platform::TouchEvent* event) const override;

 protected:
  void didMoveToSuperview() override;
  void boundsSizeDidChange(const QSizeF& oldSize) override;
  void draw(QPainter& painter) override;

 private:
  std::unique_ptr<platform::Label> makeHandle(int tag);
  void placeParts();
  void report(bool right, std::int64_t phase);

  double totalDuration_ = 0;
  platform::View* boxInside_ = nullptr;
  platform::Label* leftTime_ = nullptr;
  platform::Label* rightTime_ = nullptr;
  std::unique_ptr<platform::View> boxInsideOwned_;
  std::unique_ptr<platform::Label> leftOwned_;
  std::unique_ptr<platform::Label> rightOwned_;
  std::function<void(QivVideoClippingState)> changeClippingRange_;
};

}  // namespace ovra
