// Reports the scale of two fingers' distance against where they started. Owned by its view.
#pragma once

#include "platform/ui/TwoFingerGestureRecognizer.h"

namespace ovra::platform {

class PinchGestureRecognizer : public TwoFingerGestureRecognizer {
 public:
  PinchGestureRecognizer() = default;
  // action takes a PinchGestureRecognizer (or a base of it), or nothing.
  template <class F>
  explicit PinchGestureRecognizer(F action)
      : TwoFingerGestureRecognizer(typedAction<PinchGestureRecognizer>(std::move(action))) {}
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

}  // namespace ovra::platform
