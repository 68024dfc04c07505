// The concrete recognizers: tap (taps and touches required), long press (minimum duration,
// allowable movement), pan, pinch and rotation. Timing runs on the main queue's clock.
#pragma once

#include <QPointF>

#include "platform/foundation/MainQueue.h"
#include "platform/ui/GestureRecognizer.h"

namespace ovra::platform {

class TapGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;
  int numberOfTapsRequired = 1;
  int numberOfTouchesRequired = 1;
  // Longest wait between two taps of a multi-tap, and the largest finger travel.
  static constexpr std::chrono::milliseconds kMaxTapInterval{350};
  static constexpr double kAllowableMovement = 10;
  void reset() override;

 protected:
  void touchesBegan(const Touches& touches, const TouchEvent& event) override;
  void touchesMoved(const Touches& touches, const TouchEvent& event) override;
  void touchesEnded(const Touches& touches, const TouchEvent& event) override;
  bool waitsBetweenTouches() const override { return taps_ > 0; }

 private:
  int taps_ = 0;
  int maxTouches_ = 0;
  QPointF start_;
  Timer timer_;
};

class LongPressGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;
  Duration minimumPressDuration = std::chrono::milliseconds(500);
  double allowableMovement = 10;
  int numberOfTouchesRequired = 1;
  void reset() override;

 protected:
  void touchesBegan(const Touches& touches, const TouchEvent& event) override;
  void touchesMoved(const Touches& touches, const TouchEvent& event) override;
  void touchesEnded(const Touches& touches, const TouchEvent& event) override;

 private:
  QPointF start_;
  Timer timer_;
};

class PanGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;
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
  QPointF origin_;     // window coordinates
  QPointF current_;
  QPointF velocity_;   // window points per second
  TimePoint lastTime_{};
};

// Two-finger base of pinch and rotation: tracks the pair's distance and angle.
class TwoFingerGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;
  void reset() override;

 protected:
  void touchesBegan(const Touches& touches, const TouchEvent& event) override;
  void touchesMoved(const Touches& touches, const TouchEvent& event) override;
  void touchesEnded(const Touches& touches, const TouchEvent& event) override;
  virtual void pairStarted(double distance, double angle) = 0;
  // Returns true when the change is large enough to begin.
  virtual bool pairMoved(double distance, double angle) = 0;
  bool tracking_ = false;
};

class PinchGestureRecognizer : public TwoFingerGestureRecognizer {
 public:
  using TwoFingerGestureRecognizer::TwoFingerGestureRecognizer;
  // Current distance / reference distance; setScale moves the reference.
  double scale() const { return scale_; }
  void setScale(double scale);
  void reset() override;

 protected:
  void pairStarted(double distance, double angle) override;
  bool pairMoved(double distance, double angle) override;

 private:
  double reference_ = 0;
  double distance_ = 0;
  double scale_ = 1;
};

class RotationGestureRecognizer : public TwoFingerGestureRecognizer {
 public:
  using TwoFingerGestureRecognizer::TwoFingerGestureRecognizer;
  // Radians since the pair went down (clockwise positive, y down); setRotation moves the base.
  double rotation() const { return rotation_; }
  void setRotation(double rotation);
  void reset() override;

 protected:
  void pairStarted(double distance, double angle) override;
  bool pairMoved(double distance, double angle) override;

 private:
  double reference_ = 0;
  double angle_ = 0;
  double rotation_ = 0;
};

}  // namespace ovra::platform
