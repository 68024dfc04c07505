/*
 * Follows one finger by its id and translates its touches into highlight changes and control
 * events. touchesBegan() picks the finger, touchesMoved() and touchesEnded() look it up again, and
 * touches that do not match go to View. Each handler updates the tracking fields, calls the
 * subclass hook, then sets the highlight and sends the events. Hooks and actions may destroy the
 * control, so a QPointer guard is checked before members are used again.
 */
#include "platform/ui/Control.h"

#include <QPointer>
#include <algorithm>

#include "platform/ui/GestureRecognizers.h"
#include "platform/ui/Touch.h"

namespace ovra::platform {

Control::Control(const QRectF& frame) : View(frame) {}

Control::~Control() = default;

// Ids start at 1, which leaves 0 free for addTarget() to report a refusal. An empty action still
// gets an id and is skipped when sending.
int Control::addEventAction(unsigned events, EventAction action) {
  int id = nextTargetId_++;
  targets_.push_back(Target{id, events, std::move(action)});
  return id;
}

void Control::removeTarget(int id) {
  targets_.erase(std::remove_if(targets_.begin(), targets_.end(),
                                [id](const Target& t) { return t.id == id; }),
                 targets_.end());
}

void Control::removeAllTargets() { targets_.clear(); }

void Control::sendActionsForControlEvents(unsigned events, const TouchEvent* event) {
  QPointer<Control> guard(this);
  // Working on the copy also means that a target removed by an earlier action is still called in
  // this round, and one added is not.
  auto targets = targets_;  // actions may add or remove targets, or destroy the control
  for (const Target& t : targets) {
    if (!guard) return;
    // One call per target, even if several of its bits are set in events.
    if ((t.events & events) && t.action) t.action(*this, event);
  }
}

void Control::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Cleared directly rather than through setHighlighted(), so that stateDidChange() runs once for
  // both changes.
  if (!enabled) highlighted_ = false;
  stateDidChange();
}

void Control::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  stateDidChange();
}

void Control::setHighlighted(bool highlighted) {
  if (highlighted_ == highlighted) return;
  highlighted_ = highlighted;
  stateDidChange();
}

// The bits combine: highlighted and selected together give 1 | 4 = 5.
unsigned Control::state() const {
  unsigned s = kControlStateNormal;
  if (highlighted_) s |= kControlStateHighlighted;
  if (!enabled_) s |= kControlStateDisabled;
  if (selected_) s |= kControlStateSelected;
  return s;
}

bool Control::gestureRecognizerShouldBegin(const GestureRecognizer& recognizer) const {
  auto* tap = dynamic_cast<const TapGestureRecognizer*>(&recognizer);
  // Only other views' recognizers are held back, and only while enabled. Ancestors' double taps
  // and two-finger taps may still begin.
  if (!tap || recognizer.view() == this || !enabled_) return true;
  return !(tap->numberOfTapsRequired == 1 && tap->numberOfTouchesRequired == 1);
}

bool Control::isInsideTrackingArea(const QPointF& point) const {
  // Bounds of 100 by 40 accept x from -70 to 170 and y from -70 to 110.
  QRectF area =
      bounds().adjusted(-kTrackingMargin, -kTrackingMargin, kTrackingMargin, kTrackingMargin);
  return area.contains(point);
}

void Control::touchesBegan(const Touches& touches, const TouchEvent& event) {
  if (!enabled_) return View::touchesBegan(touches, event);
  // While one finger is tracked, further fingers are ignored and not passed on.
  if (tracking_ || touches.empty()) return;
  const Touch& touch = *touches.front();
  QPointer<Control> guard(this);
  trackedTouchId_ = touch.id();
  touchInside_ = true;
  // If the hook returns false, the finger's id stays recorded: it still highlights the control and
  // sends events, but continueTracking() is not called.
  tracking_ = beginTracking(touch, event);
  if (!guard) return;
  setHighlighted(true);
  unsigned events = kControlEventTouchDown;
  if (touch.tapCount() > 1) events |= kControlEventTouchDownRepeat;
  sendActionsForControlEvents(events, &event);
}

void Control::touchesMoved(const Touches& touches, const TouchEvent& event) {
  auto it = std::find_if(touches.begin(), touches.end(),
                         [this](const Touch* t) { return t->id() == trackedTouchId_; });
  if (it == touches.end() || trackedTouchId_ < 0) return View::touchesMoved(touches, event);
  const Touch& touch = **it;
  QPointer<Control> guard(this);
  bool wasInside = touchInside_;
  touchInside_ = isInsideTrackingArea(touch.locationInView(this));
  if (tracking_) tracking_ = continueTracking(touch, event);
  if (!guard) return;
  setHighlighted(touchInside_);
  unsigned events = touchInside_ ? kControlEventTouchDragInside : kControlEventTouchDragOutside;
  // Crossing the margin sends the enter or exit event before the drag event, so leaving gives
  // DragExit, then DragOutside.
  if (wasInside != touchInside_) {
    sendActionsForControlEvents(
        touchInside_ ? kControlEventTouchDragEnter : kControlEventTouchDragExit, &event);
    if (!guard) return;
  }
  sendActionsForControlEvents(events, &event);
}

void Control::touchesEnded(const Touches& touches, const TouchEvent& event) {
  auto it = std::find_if(touches.begin(), touches.end(),
                         [this](const Touch* t) { return t->id() == trackedTouchId_; });
  if (it == touches.end() || trackedTouchId_ < 0) return View::touchesEnded(touches, event);
  const Touch& touch = **it;
  QPointer<Control> guard(this);
  touchInside_ = isInsideTrackingArea(touch.locationInView(this));
  // Released before the hook and the actions run, so they already see isTracking() as false.
  // touchInside_ is kept until the actions are done, so that they can read it.
  trackedTouchId_ = -1;
  tracking_ = false;
  endTracking(&touch, event);
  if (!guard) return;
  setHighlighted(false);
  sendActionsForControlEvents(
      touchInside_ ? kControlEventTouchUpInside : kControlEventTouchUpOutside, &event);
  if (guard) touchInside_ = false;
}

void Control::touchesCancelled(const Touches& touches, const TouchEvent& event) {
  // Unlike the other handlers, this does not compare ids: a cancel for any touch ends the current
  // tracking.
  if (trackedTouchId_ < 0) return View::touchesCancelled(touches, event);
  QPointer<Control> guard(this);
  trackedTouchId_ = -1;
  tracking_ = false;
  touchInside_ = false;
  cancelTracking(event);
  if (!guard) return;
  setHighlighted(false);
  sendActionsForControlEvents(kControlEventTouchCancel, &event);
}

}  // namespace ovra::platform
