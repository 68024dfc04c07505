// Begins once the fingers moved kHysteresis points; reports translation and velocity.
// Owned by the view it is added to.
#pragma once

#include <QPointF>

#include "platform/foundation/MainQueue.h"
#include "platform/ui/GestureRecognizer.h"

namespace ovra::platform {

class PanGestureRecognizer : public GestureRecognizer {
 public:
  PanGestureRecognizer() = default;
  // action takes a PanGestureRecognizer (or a base of it), or nothing.
  template <class F>
  explicit PanGestureRecognizer(F action)
      : GestureRecognizer(typedAction<PanGestureRecognizer>(std::move(action))) {}
  int minimumNumberOfTouches = 1;
  int maximumNumberOfTouches = 10;
  static constexpr double kHysteresis = 10;
  // Finger travel since the touch went down (or since setTranslation), in view's coordinates.
  QPointF translationInView(const View* view) const;
  void setTranslation(const QPointF& translation, const View* view);
  // Points per second over the last move.
  QPointF velocityInView(const View* view) const;
  void reset() override;

 protected:
  void touchesBegan(const Touches& touches, const TouchEvent& event) override;
  void touchesMoved(const Touches& touches, const TouchEvent& event) override;
  void touchesEnded(const Touches& touches, const TouchEvent& event) override;

 private:
  QPointF origin_;  // window coordinates
  QPointF current_;
  QPointF velocity_;  // window points per second
  TimePoint lastTime_{};
};

}  // namespace ovra::platform
