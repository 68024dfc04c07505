/*
 * Turns the distance between two fingers into a scale, its ratio to a reference distance.
 */
#include "platform/ui/PinchGestureRecognizer.h"

#include <cmath>

namespace ovra::platform {

void PinchGestureRecognizer::reset() {
  TwoFingerGestureRecognizer::reset();
  scale_ = 1;
}

void PinchGestureRecognizer::setScale(double scale) {
  // With the fingers 200 apart, setScale(1) makes 200 the reference, so spreading them to 300
  // reports 1.5.
  if (scale > 0 && distance_ > 0) reference_ = distance_ / scale;
  scale_ = scale;
}

void PinchGestureRecognizer::pairStarted(double d, double) {
  reference_ = distance_ = d > 0 ? d : 1;
  scale_ = 1;
}

bool PinchGestureRecognizer::pairMoved(double d, double) {
  distance_ = d;
  scale_ = reference_ > 0 ? d / reference_ : 1;
  return std::abs(scale_ - 1) > 0.02;
}

}  // namespace ovra::platform
