// Shared base of pinch and rotation: tracks the distance and angle of two fingers.
// Owned by the view it is added to.
#pragma once

#include "platform/ui/GestureRecognizer.h"

namespace ovra::platform {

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

}  // namespace ovra::platform
