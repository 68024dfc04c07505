/*
 * Turns the centroid of the tracked fingers into a drag with a translation and a velocity.
 * Positions are kept in window coordinates and converted to a view's only when asked for. The
 * touch handlers take the state from Possible through Began and Changed to Ended, or to Failed
 * when the fingers lift before the pan began.
 */
#include "platform/ui/PanGestureRecognizer.h"

#include <chrono>

#include "platform/ui/View.h"

namespace ovra::platform {
namespace {

constexpr Duration kRestBeforeLift = std::chrono::milliseconds(100);

// Vector from window coordinates to view's (rotation and scale only).
QPointF vectorInView(const QPointF& v, const View* view) {
  if (!view) return v;
  // Subtracting the converted zero point cancels the view's offset, which must not shift a
  // difference between two points.
  return view->convertPointFrom(v, nullptr) - view->convertPointFrom(QPointF(0, 0), nullptr);
}

}  // namespace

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
  // Moves the origin instead of storing an offset: a translation of zero puts it at the current
  // point, so travel counts from there.
  origin_ = current_ - inWindow;
}

QPointF PanGestureRecognizer::velocityInView(const View* view) const {
  return vectorInView(velocity_, view);
}

void PanGestureRecognizer::touchesBegan(const Touches&, const TouchEvent& event) {
  if (numberOfTouches() > maximumNumberOfTouches) return;
  // Another finger shifts the centroid, so measuring restarts here and the jump does not count as
  // travel.
  origin_ = current_ = trackedCentroid();
  lastTime_ = event.timestamp;
}

void PanGestureRecognizer::touchesMoved(const Touches&, const TouchEvent& event) {
  if (numberOfTouches() < minimumNumberOfTouches) return;
  QPointF next = trackedCentroid();
  double seconds = std::chrono::duration<double>(event.timestamp - lastTime_).count();
  // Moves with equal timestamps keep the last velocity rather than divide by zero.
  if (seconds > 0) velocity_ = (next - current_) / seconds;
  lastTime_ = event.timestamp;
  current_ = next;
  if (state() == GestureState::Possible) {
    if (distanceBetween(current_, origin_) >= kHysteresis) setState(GestureState::Began);
    return;
  }
  setState(GestureState::Changed);
}

void PanGestureRecognizer::touchesEnded(const Touches& touches, const TouchEvent& event) {
  if (numberOfTouches() > static_cast<int>(touches.size())) return;
  // Lifted after resting: the fingers were not moving any more.
  if (event.timestamp - lastTime_ > kRestBeforeLift) velocity_ = QPointF();
  setState(state() == GestureState::Possible ? GestureState::Failed : GestureState::Ended);
}

}  // namespace ovra::platform
