#include "platform/ui/TapGestureRecognizer.h"

#include <QLineF>
#include <QPointer>
#include <cmath>

#include "platform/ui/View.h"

namespace ovra::platform {
namespace {

QPointF centroid(const GestureRecognizer::Touches& touches) {
  QPointF sum;
  for (const Touch* t : touches) sum += t->locationInWindow();
  return touches.empty() ? sum : sum / double(touches.size());
}

double distance(const QPointF& a, const QPointF& b) { return QLineF(a, b).length(); }

}  // namespace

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
  if (count == 1) start_ = centroid(trackedTouches());
  maxTouches_ = std::max(maxTouches_, count);
}

void TapGestureRecognizer::touchesMoved(const Touches&, const TouchEvent&) {
  if (distance(centroid(trackedTouches()), start_) > kAllowableMovement) {
    setState(GestureState::Failed);
  }
}

void TapGestureRecognizer::touchesEnded(const Touches& touches, const TouchEvent&) {
  if (numberOfTouches() > static_cast<int>(touches.size())) return;  // fingers still down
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
  QPointer<TapGestureRecognizer> guard(this);
  timer_ = MainQueue::current().after(kMaxTapInterval, [guard] {
    if (guard && guard->state() == GestureState::Possible) {
      guard->setState(GestureState::Failed);
    }
  });
}

}  // namespace ovra::platform
