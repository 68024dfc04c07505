// Reports the rotation of the line through two fingers since they went down. Owned by its view.
#pragma once

#include "platform/ui/TwoFingerGestureRecognizer.h"

namespace ovra::platform {

class RotationGestureRecognizer : public TwoFingerGestureRecognizer {
 public:
  RotationGestureRecognizer() = default;
  // action takes a RotationGestureRecognizer (or a base of it), or nothing.
  template <class F>
  explicit RotationGestureRecognizer(F action)
      : TwoFingerGestureRecognizer(typedAction<RotationGestureRecognizer>(std::move(action))) {}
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
