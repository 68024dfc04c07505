// Shared base of pinch and rotation: tracks the distance and angle of two fingers.
// Owned by the view it is added to.
#pragma once

#include "platform/ui/GestureRecognizer.h"

namespace ovra::platform {

class TwoFingerGestureRecognizer : public GestureRecognizer {
 public:
  TwoFingerGestureRecognizer() = default;
  // action takes a TwoFingerGestureRecognizer (or a base of it), or nothing.
  template <class F>
  explicit TwoFingerGestureRecognizer(F action)
      : GestureRecognizer(typedAction<TwoFingerGestureRecognizer>(std::move(action))) {}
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
