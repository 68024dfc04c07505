/*
 * Runs the shared state machine of gesture recognizers. Subclasses report progress through
 * setState, which vets a start and hands over to transition, the one place apart from reset that
 * writes state_. A start that depends on undecided recognizers is parked in pending_ and
 * pendingState_ until requirementFinished, called from their transitions, settles it. Actions may
 * destroy the recognizer, so QPointer guards are tested after they run. A finished recognizer
 * ignores further states until reset.
 */
#include "platform/ui/GestureRecognizer.h"

#include <QLineF>
#include <algorithm>

#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace ovra::platform {

GestureRecognizer::GestureRecognizer(Action action) {
  if (action) actions_.push_back(std::move(action));
}

GestureRecognizer::~GestureRecognizer() = default;

// Disabling cancels a running gesture, which tells its actions, but fails one that merely holds
// touches, which does not.
void GestureRecognizer::setEnabled(bool enabled) {
  enabled_ = enabled;
  if (enabled) return;
  if (isRecognizing()) {
    transition(GestureState::Cancelled);
  } else if (state_ == GestureState::Possible && !touches_.empty()) {
    transition(GestureState::Failed);
  }
}

// Recorded on both sides: this reads requirements_ when it tries to start, and other wakes its
// dependents_ when it recognizes or fails.
void GestureRecognizer::requireGestureRecognizerToFail(GestureRecognizer* other) {
  if (!other || other == this) return;
  requirements_.emplace_back(other);
  other->dependents_.emplace_back(this);
}

Window* GestureRecognizer::window() const { return view_ ? view_->window() : nullptr; }

QPointF GestureRecognizer::trackedCentroid() const {
  QPointF sum;
  for (const Touch* t : touches_) sum += t->locationInWindow();
  return touches_.empty() ? sum : sum / double(touches_.size());
}

double GestureRecognizer::distanceBetween(const QPointF& a, const QPointF& b) {
  return QLineF(a, b).length();
}

QPointF GestureRecognizer::locationInView(const View* view) const {
  const QPointF location = touches_.empty() ? lastLocation_ : trackedCentroid();
  if (!view) return location;
  return view->convertPointFrom(location, nullptr);
}

QPointF GestureRecognizer::locationOfTouch(int index, const View* view) const {
  if (index < 0 || index >= numberOfTouches()) return locationInView(view);
  const QPointF location = touches_[static_cast<std::size_t>(index)]->locationInWindow();
  return view ? view->convertPointFrom(location, nullptr) : location;
}

void GestureRecognizer::reset() {
  state_ = GestureState::Possible;
  pending_ = false;
  touches_.clear();
}

void GestureRecognizer::touchesCancelled(const Touches&, const TouchEvent&) {
  if (isRecognizing()) {
    setState(GestureState::Cancelled);
  } else if (state_ == GestureState::Possible) {
    setState(GestureState::Failed);
  }
}

bool GestureRecognizer::isFinished() const {
  return state_ == GestureState::Ended || state_ == GestureState::Cancelled ||
         state_ == GestureState::Failed;
}

bool GestureRecognizer::isRecognizing() const {
  return state_ == GestureState::Began || state_ == GestureState::Changed;
}

void GestureRecognizer::setState(GestureState state) {
  // Changed repeats: every move of a continuous gesture reaches its actions.
  if (isFinished() || (state == state_ && state != GestureState::Changed)) return;
  bool starting = state_ == GestureState::Possible &&
                  (state == GestureState::Began || state == GestureState::Ended);
  if (!starting) {
    // Changed and Cancelled mean nothing before a start. This also drops the moves of a gesture
    // still parked as pending.
    if (state_ == GestureState::Possible && state != GestureState::Failed) return;
    transition(state);
    return;
  }
  if (!allowedToBegin()) {
    transition(GestureState::Failed);
    return;
  }
  bool waiting = false;
  for (auto& r : requirements_) {
    // A destroyed requirement counts as failed, so it cannot block this one for good.
    if (!r || r->state_ == GestureState::Failed) continue;
    if (r->state_ == GestureState::Possible) {
      waiting = true;
    } else {
      transition(GestureState::Failed);  // the required one recognized
      return;
    }
  }
  if (waiting) {
    // state_ stays Possible meanwhile. If Ended arrives while Began waits, it replaces Began and
    // is the one delivered.
    pending_ = true;
    pendingState_ = state;
    return;
  }
  // Claimed last, so a recognizer still waiting on others makes no claim.
  if (Window* w = window()) {
    if (!w->claimRecognition(*this)) {
      transition(GestureState::Failed);
      return;
    }
  }
  transition(state);
}

// Asks the touched views other than the recognizer's own, then its hook; one refusal is enough.
bool GestureRecognizer::allowedToBegin() {
  for (const Touch* t : touches_) {
    View* hit = t->view();
    if (hit && hit != view_ && !hit->gestureRecognizerShouldBegin(*this)) return false;
  }
  return !shouldBegin || shouldBegin(*this);
}

bool GestureRecognizer::canRecognizeWith(GestureRecognizer& other) {
  if (shouldRecognizeSimultaneously && shouldRecognizeSimultaneously(*this, other)) return true;
  return other.shouldRecognizeSimultaneously && other.shouldRecognizeSimultaneously(other, *this);
}

// The order matters: views lose their touches before actions run, actions run before dependents
// are released or failed, and the window hears last. Failed sends no actions.
void GestureRecognizer::transition(GestureState state) {
  pending_ = false;
  state_ = state;
  QPointer<GestureRecognizer> guard(this);
  bool recognizedNow = state == GestureState::Began || state == GestureState::Ended;
  if (recognizedNow && cancelsTouchesInView_) {
    if (Window* w = window()) w->cancelViewTouchesFor(*this);
  }
  if (!guard) return;
  if (state != GestureState::Failed) sendActions();
  if (!guard) return;
  if (recognizedNow || state == GestureState::Failed) {
    // A copy, since an action run by a dependent may alter the list.
    auto dependents = dependents_;
    for (auto& d : dependents) {
      if (d) d->requirementFinished();
    }
  }
  if (guard && isFinished()) {
    if (Window* w = window()) w->recognizerFinished(this);
  }
}

void GestureRecognizer::requirementFinished() {
  // Dependents that have not tried to start skip this; setState checks their requirements when
  // they do.
  if (!pending_) return;
  bool waiting = false;
  for (auto& r : requirements_) {
    if (!r || r->state_ == GestureState::Failed) continue;
    if (r->state_ != GestureState::Possible) {
      transition(GestureState::Failed);
      return;
    }
    waiting = true;
  }
  if (waiting) return;
  pending_ = false;
  GestureState target = pendingState_;
  if (Window* w = window()) {
    if (!w->claimRecognition(*this)) {
      transition(GestureState::Failed);
      return;
    }
  }
  transition(target);
}

void GestureRecognizer::sendActions() {
  QPointer<GestureRecognizer> guard(this);
  // Iterates over a copy, so an action added by a running one first fires on the next report.
  auto actions = actions_;
  for (auto& action : actions) {
    if (!guard) return;
    if (action) action(*this);
  }
}

void GestureRecognizer::addTouches(const Touches& touches) {
  for (const Touch* t : touches) {
    if (std::find(touches_.begin(), touches_.end(), t) == touches_.end()) touches_.push_back(t);
  }
}

void GestureRecognizer::removeTouches(const Touches& touches) {
  for (const Touch* t : touches) {
    auto it = std::find(touches_.begin(), touches_.end(), t);
    if (it == touches_.end()) continue;
    // Gives locationInView a position once no touches remain; with several removed, the last one
    // handled wins.
    lastLocation_ = t->locationInWindow();
    touches_.erase(it);
  }
}

}  // namespace ovra::platform
