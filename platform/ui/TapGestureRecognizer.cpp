/*
 * Counts taps across touch sequences: the start of a touch stops the wait for the next tap and
 * records the peak finger count, movement beyond the limit fails the gesture, and lifting the last
 * finger judges the tap. Between taps a timer bounds the wait.
 */
#include "platform/ui/TapGestureRecognizer.h"

#include <algorithm>

namespace ovra::platform {

void TapGestureRecognizer::reset() {
  GestureRecognizer::reset();
  taps_ = 0;
  maxTouches_ = 0;
  timer_.cancel();
}

void TapGestureRecognizer::touchesBegan(const Touches&, const TouchEvent&) {
  timer_.cancel();
  int count = numberOfTouches();
  if (count > numberOfTouchesRequired) {
    setState(GestureState::Failed);
    return;
  }
  if (count == 1) start_ = trackedCentroid();
  maxTouches_ = std::max(maxTouches_, count);
}

void TapGestureRecognizer::touchesMoved(const Touches&, const TouchEvent&) {
  if (distanceBetween(trackedCentroid(), start_) > kAllowableMovement) {
    setState(GestureState::Failed);
  }
}

void TapGestureRecognizer::touchesEnded(const Touches& touches, const TouchEvent&) {
  if (numberOfTouches() > static_cast<int>(touches.size())) return;  // fingers still down
  // Too many fingers already failed in touchesBegan, so this catches a tap that used too few.
  if (maxTouches_ != numberOfTouchesRequired) {
    setState(GestureState::Failed);
    return;
  }
  ++taps_;
  maxTouches_ = 0;
  if (taps_ >= numberOfTapsRequired) {
    setState(kGestureRecognized);
    return;
  }
  // Runs out only if no new touch cancels it first.
  timer_ = MainQueue::current().after(kMaxTapInterval, [this] {
    if (state() == GestureState::Possible) setState(GestureState::Failed);
  });
}

}  // namespace ovra::platform
