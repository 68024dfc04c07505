/*
 * Turns touch callbacks into tap, long press, pan, pinch and rotation states. The handlers measure
 * the tracked touches in window coordinates and report through setState: a tap goes straight to
 * kGestureRecognized, while the others move from Possible to Began, Changed and Ended, or to
 * Failed. Pinch and rotation share one two-finger handler, which passes them the finger distance
 * and angle through pairStarted and pairMoved.
 */
#include "platform/ui/GestureRecognizers.h"

#include <QLineF>
#include <QPointer>
#include <cmath>

#include "platform/ui/View.h"

namespace ovra::platform {
namespace {

// Mean window position of the touches; an empty list gives (0, 0) rather than a division by zero.
QPointF centroid(const GestureRecognizer::Touches& touches) {
  QPointF sum;
  for (const Touch* t : touches) sum += t->locationInWindow();
  return touches.empty() ? sum : sum / double(touches.size());
}

double distance(const QPointF& a, const QPointF& b) { return QLineF(a, b).length(); }

// Vector from window coordinates to view's (rotation and scale only).
QPointF vectorInView(const QPointF& v, const View* view) {
  // Subtracting the converted origin cancels the view's offset. For an unrotated view at (100, 50)
  // drawn at scale 2, (10, 0) gives -45 - (-50) = 5 across.
  if (!view) return v;
  return view->convertPointFrom(v, nullptr) - view->convertPointFrom(QPointF(0, 0), nullptr);
}

}  // namespace

// --- Tap ------------------------------------------------------------------------------------

void TapGestureRecognizer::reset() {
  GestureRecognizer::reset();
  taps_ = 0;
  maxTouches_ = 0;
  timer_.cancel();
}

void TapGestureRecognizer::touchesBegan(const Touches&, const TouchEvent&) {
  // A new touch continues the sequence, so the deadline set after the previous tap must not fail
  // it.
  timer_.cancel();
  int count = numberOfTouches();
  if (count > numberOfTouchesRequired) {
    setState(GestureState::Failed);
    return;
  }
  if (count == 1) start_ = centroid(trackedTouches());
  // Fingers may land in separate events, so the peak count is kept for touchesEnded to check.
  maxTouches_ = std::max(maxTouches_, count);
}

void TapGestureRecognizer::touchesMoved(const Touches&, const TouchEvent&) {
  if (distance(centroid(trackedTouches()), start_) > kAllowableMovement) {
    setState(GestureState::Failed);
  }
}

void TapGestureRecognizer::touchesEnded(const Touches& touches, const TouchEvent&) {
  // The count still includes the touches that are ending, so a larger count means others remain
  // down.
  if (numberOfTouches() > static_cast<int>(touches.size())) return;  // fingers still down
  if (maxTouches_ != numberOfTouchesRequired) {
    setState(GestureState::Failed);
    return;
  }
  ++taps_;
  // Each tap of a sequence must reach the required finger count afresh.
  maxTouches_ = 0;
  if (taps_ >= numberOfTapsRequired) {
    setState(kGestureRecognized);
    return;
  }
  // The timer may outlive the recognizer, so the callback holds a QPointer, which becomes null on
  // destruction.
  QPointer<TapGestureRecognizer> guard(this);
  timer_ = MainQueue::current().after(kMaxTapInterval, [guard] {
    if (guard && guard->state() == GestureState::Possible) {
      guard->setState(GestureState::Failed);
    }
  });
}

// --- Long press -----------------------------------------------------------------------------

void LongPressGestureRecognizer::reset() {
  GestureRecognizer::reset();
  timer_.cancel();
}

void LongPressGestureRecognizer::touchesBegan(const Touches&, const TouchEvent&) {
  if (numberOfTouches() > numberOfTouchesRequired) {
    timer_.cancel();
    // An extra finger fails a press that has not begun, but cancels one already reported as begun.
    setState(state() == GestureState::Possible ? GestureState::Failed : GestureState::Cancelled);
    return;
  }
  // With too few fingers nothing starts; the press duration runs from the landing of the last
  // required finger.
  if (numberOfTouches() != numberOfTouchesRequired) return;
  start_ = centroid(trackedTouches());
  QPointer<LongPressGestureRecognizer> guard(this);
  timer_ = MainQueue::current().after(minimumPressDuration, [guard] {
    // The state is checked again because the gesture may have been decided while the timer was
    // pending.
    if (guard && guard->state() == GestureState::Possible) {
      guard->setState(GestureState::Began);
    }
  });
}

void LongPressGestureRecognizer::touchesMoved(const Touches&, const TouchEvent&) {
  // Movement is limited only until the press begins; after that each move is reported as Changed,
  // however far it goes.
  if (state() == GestureState::Possible) {
    if (distance(centroid(trackedTouches()), start_) > allowableMovement) {
      timer_.cancel();
      setState(GestureState::Failed);
    }
    return;
  }
  setState(GestureState::Changed);
}

// The first finger lifted ends the press, even if others stay down.
void LongPressGestureRecognizer::touchesEnded(const Touches&, const TouchEvent&) {
  timer_.cancel();
  if (state() == GestureState::Possible) {
    setState(GestureState::Failed);
  } else {
    setState(GestureState::Ended);
  }
}

// --- Pan ------------------------------------------------------------------------------------

void PanGestureRecognizer::reset() {
  GestureRecognizer::reset();
  velocity_ = QPointF();
}

QPointF PanGestureRecognizer::translationInView(const View* view) const {
  return vectorInView(current_ - origin_, view);
}

void PanGestureRecognizer::setTranslation(const QPointF& translation, const View* view) {
  QPointF inWindow = translation;
  if (view) {
    inWindow = view->convertPointTo(translation, nullptr) - view->convertPointTo({0, 0}, nullptr);
  }
  // Moves the origin so that translationInView returns the given value now. Passing zero after
  // each callback makes the next one report only the movement since.
  origin_ = current_ - inWindow;
}

QPointF PanGestureRecognizer::velocityInView(const View* view) const {
  return vectorInView(velocity_, view);
}

void PanGestureRecognizer::touchesBegan(const Touches&, const TouchEvent& event) {
  if (numberOfTouches() > maximumNumberOfTouches) return;
  // Another finger shifts the centroid without any drag: one at x = 0 joined by one at x = 100
  // moves it to 50. Restarting both points keeps that jump out of the translation, which restarts
  // at zero.
  origin_ = current_ = centroid(trackedTouches());
  lastTime_ = event.timestamp;
}

void PanGestureRecognizer::touchesMoved(const Touches&, const TouchEvent& event) {
  if (numberOfTouches() < minimumNumberOfTouches) return;
  QPointF next = centroid(trackedTouches());
  double seconds = std::chrono::duration<double>(event.timestamp - lastTime_).count();
  // Window units per second over the latest move; events with equal timestamps keep the previous
  // velocity instead of dividing by zero.
  if (seconds > 0) velocity_ = (next - current_) / seconds;
  lastTime_ = event.timestamp;
  current_ = next;
  if (state() == GestureState::Possible) {
    // origin_ stays put when the pan begins, so the first reported translation includes the
    // distance covered to reach kHysteresis.
    if (distance(current_, origin_) >= kHysteresis) setState(GestureState::Began);
    return;
  }
  setState(GestureState::Changed);
}

void PanGestureRecognizer::touchesEnded(const Touches& touches, const TouchEvent&) {
  if (numberOfTouches() > static_cast<int>(touches.size())) return;
  setState(state() == GestureState::Possible ? GestureState::Failed : GestureState::Ended);
}

// --- Two fingers ----------------------------------------------------------------------------

void TwoFingerGestureRecognizer::reset() {
  GestureRecognizer::reset();
  tracking_ = false;
}

namespace {
// Needs at least two touches, which callers check first. The angle is in radians from the first
// touch to the second, so swapping their order would turn it by half a circle.
std::pair<double, double> pairGeometry(const GestureRecognizer::Touches& touches) {
  QPointF a = touches[0]->locationInWindow();
  QPointF b = touches[1]->locationInWindow();
  return {distance(a, b), std::atan2(b.y() - a.y(), b.x() - a.x())};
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
  // Called before the state check so that the subclass's value is current when setState reports
  // it.
  bool big = pairMoved(d, a);
  if (state() == GestureState::Possible) {
    if (big) setState(GestureState::Began);
    return;
  }
  setState(GestureState::Changed);
}

void TwoFingerGestureRecognizer::touchesEnded(const Touches&, const TouchEvent&) {
  if (state() == GestureState::Possible) {
    // The count includes the finger being lifted, so losing one of a tracked pair leaves the
    // gesture Possible; lifting the last one fails it.
    if (numberOfTouches() <= 1 || !tracking_) setState(GestureState::Failed);
    return;
  }
  setState(GestureState::Ended);
}

void PinchGestureRecognizer::reset() {
  TwoFingerGestureRecognizer::reset();
  scale_ = 1;
}

void PinchGestureRecognizer::setScale(double scale) {
  // Picks the reference that yields the given scale at the present distance. At distance 200,
  // setScale(1) makes it 200, so a move to 220 reads 1.1.
  if (scale > 0 && distance_ > 0) reference_ = distance_ / scale;
  scale_ = scale;
}

void PinchGestureRecognizer::pairStarted(double d, double) {
  // Coinciding fingers get a reference of 1, since pairMoved divides by it.
  reference_ = distance_ = d > 0 ? d : 1;
  scale_ = 1;
}

bool PinchGestureRecognizer::pairMoved(double d, double) {
  distance_ = d;
  scale_ = reference_ > 0 ? d / reference_ : 1;
  // The pinch begins once the scale differs from 1 by more than 2 percent.
  return std::abs(scale_ - 1) > 0.02;
}

void RotationGestureRecognizer::reset() {
  TwoFingerGestureRecognizer::reset();
  rotation_ = 0;
}

void RotationGestureRecognizer::setRotation(double rotation) {
  // Later angles are measured from this reference, so rotation continues from the given value.
  reference_ = angle_ - rotation;
  rotation_ = rotation;
}

void RotationGestureRecognizer::pairStarted(double, double a) {
  reference_ = angle_ = a;
  rotation_ = 0;
}

bool RotationGestureRecognizer::pairMoved(double, double a) {
  // atan2 jumps by a full turn at the half-circle mark. From 3.1 to -3.1 the delta is -6.2, so a
  // becomes about 3.18, a step of 0.08 instead of nearly a full turn back.
  double delta = a - angle_;
  if (delta > M_PI) a -= 2 * M_PI;
  if (delta < -M_PI) a += 2 * M_PI;
  angle_ = a;
  rotation_ = angle_ - reference_;
  return std::abs(rotation_) > 0.03;
}

}  // namespace ovra::platform
