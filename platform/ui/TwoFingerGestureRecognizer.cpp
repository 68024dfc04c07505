/*
 * Turns two tracked touches into a distance and an angle and drives the recognizer's state from
 * them. touchesBegan passes the first pair to pairStarted, touchesMoved passes later pairs to
 * pairMoved and begins once that reports a large enough change, and touchesEnded ends or fails the
 * gesture. tracking_ links these steps until reset() clears it.
 */
#include "platform/ui/TwoFingerGestureRecognizer.h"

#include <QLineF>
#include <cmath>
#include <utility>

namespace ovra::platform {

void TwoFingerGestureRecognizer::reset() {
  GestureRecognizer::reset();
  tracking_ = false;
}

namespace {
// Needs at least two touches. The angle is in radians: (0, 0) and (0, 10) give 10 and pi/2.
std::pair<double, double> pairGeometry(const GestureRecognizer::Touches& touches) {
  QPointF a = touches[0]->locationInWindow();
  QPointF b = touches[1]->locationInWindow();
  return {QLineF(a, b).length(), std::atan2(b.y() - a.y(), b.x() - a.x())};
}
}  // namespace

void TwoFingerGestureRecognizer::touchesBegan(const Touches&, const TouchEvent&) {
  if (numberOfTouches() != 2 || tracking_) return;
  tracking_ = true;
  auto [d, a] = pairGeometry(trackedTouches());
  pairStarted(d, a);
}

void TwoFingerGestureRecognizer::touchesMoved(const Touches&, const TouchEvent&) {
  if (!tracking_ || numberOfTouches() != 2) return;
  auto [d, a] = pairGeometry(trackedTouches());
  bool big = pairMoved(d, a);
  if (state() == GestureState::Possible) {
    if (big) setState(GestureState::Began);
    return;
  }
  setState(GestureState::Changed);
}

void TwoFingerGestureRecognizer::touchesEnded(const Touches&, const TouchEvent&) {
  if (state() == GestureState::Possible) {
    if (numberOfTouches() <= 1 || !tracking_) setState(GestureState::Failed);
    return;
  }
  setState(GestureState::Ended);
}

}  // namespace ovra::platform
