/*
 * Drives a press with one timer, started when the required number of touches is down and cancelled
 * by an extra touch, too much movement or a lift.
 */
#include "platform/ui/LongPressGestureRecognizer.h"

namespace ovra::platform {

void LongPressGestureRecognizer::reset() {
  GestureRecognizer::reset();
  timer_.cancel();
}

void LongPressGestureRecognizer::touchesBegan(const Touches&, const TouchEvent&) {
  if (numberOfTouches() > numberOfTouchesRequired) {
    timer_.cancel();
    // An extra finger fails a press still waiting but cancels one already begun.
    setState(state() == GestureState::Possible ? GestureState::Failed : GestureState::Cancelled);
    return;
  }
  if (numberOfTouches() != numberOfTouchesRequired) return;
  start_ = trackedCentroid();
  timer_ = MainQueue::current().after(minimumPressDuration, [this] {
    if (state() == GestureState::Possible) setState(GestureState::Began);
  });
}

void LongPressGestureRecognizer::touchesMoved(const Touches&, const TouchEvent&) {
  if (state() == GestureState::Possible) {
    // The limit holds only until the press begins; with 10 allowed, a centroid 12 away fails it.
    if (distanceBetween(trackedCentroid(), start_) > allowableMovement) {
      timer_.cancel();
      setState(GestureState::Failed);
    }
    return;
  }
  setState(GestureState::Changed);
}

void LongPressGestureRecognizer::touchesEnded(const Touches&, const TouchEvent&) {
  timer_.cancel();
  if (state() == GestureState::Possible) {
    setState(GestureState::Failed);
  } else {
    setState(GestureState::Ended);
  }
}

}  // namespace ovra::platform
