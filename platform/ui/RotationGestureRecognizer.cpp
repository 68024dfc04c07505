/*
 * Measures a finger pair's turn as its unwrapped current angle minus a reference that
 * setRotation() can move.
 */
#include "platform/ui/RotationGestureRecognizer.h"

#include <cmath>

namespace ovra::platform {

void RotationGestureRecognizer::reset() {
  TwoFingerGestureRecognizer::reset();
  rotation_ = 0;
}

void RotationGestureRecognizer::setRotation(double rotation) {
  reference_ = angle_ - rotation;
  rotation_ = rotation;
}

void RotationGestureRecognizer::pairStarted(double, double a) {
  reference_ = angle_ = a;
  rotation_ = 0;
}

bool RotationGestureRecognizer::pairMoved(double, double a) {
  // Crossing the seam at pi: going from 3.1 to -3.1 stores 3.18, a step of 0.08.
  double delta = a - angle_;
  if (delta > M_PI) a -= 2 * M_PI;
  if (delta < -M_PI) a += 2 * M_PI;
  angle_ = a;
  rotation_ = angle_ - reference_;
  return std::abs(rotation_) > 0.03;
}

}  // namespace ovra::platform
