// Base of views that turn touches into control events (buttons, switches, hold-to-talk):
// target actions per event, the highlighted / selected / enabled states, and the platform's
// tracking rules (a finger counts as inside within kTrackingMargin of the bounds).
// A disabled control is still hit but passes its touches up the responder chain.
//
//   button->addTarget(kControlEventTouchUpInside, [](Button& b) { ... });
//   slider->addTarget(kControlEventValueChanged, [](Slider& s, const TouchEvent* e) { ... });
#pragma once

#include <functional>
#include <type_traits>
#include <vector>

#include "platform/ui/ActionTraits.h"
#include "platform/ui/View.h"

namespace ovra::platform {

// Control events, as bits (several can be registered with one target).
enum ControlEvent : unsigned {
  kControlEventTouchDown = 1u << 0,
  kControlEventTouchDownRepeat = 1u << 1,
  kControlEventTouchDragInside = 1u << 2,
  kControlEventTouchDragOutside = 1u << 3,
  kControlEventTouchDragEnter = 1u << 4,
  kControlEventTouchDragExit = 1u << 5,
  kControlEventTouchUpInside = 1u << 6,
  kControlEventTouchUpOutside = 1u << 7,
  kControlEventTouchCancel = 1u << 8,
  kControlEventValueChanged = 1u << 12,
  kControlEventEditingDidBegin = 1u << 16,
  kControlEventEditingChanged = 1u << 17,
  kControlEventEditingDidEnd = 1u << 18,
  kControlEventEditingDidEndOnExit = 1u << 19,
  kControlEventAllTouchEvents = 0x0FFFu,
  kControlEventAllEvents = 0xFFFFFFFFu,
};

// Control state bits; Normal is 0.
enum ControlState : unsigned {
  kControlStateNormal = 0,
  kControlStateHighlighted = 1u << 0,
  kControlStateDisabled = 1u << 1,
  kControlStateSelected = 1u << 2,
};

class Control : public View {
  Q_OBJECT

 public:
  using Action = std::function<void(Control&)>;
  // How far outside the bounds a dragging finger still counts as inside.
  static constexpr double kTrackingMargin = 70;

  explicit Control(const QRectF& frame = QRectF());
  ~Control() override;

  // action takes the control as its own class or any base of it (Button&, Control&), and
  // optionally the touch event behind the events (nullptr when sent from code); or nothing.
  // Returns an id for removeTarget(); 0 (never called) when this control is not of that class.
  template <class F>
  int addTarget(unsigned events, F action);
  void removeTarget(int id);
  void removeAllTargets();
  // Calls the targets registered for any of events, in registration order.
  void sendActionsForControlEvents(unsigned events, const TouchEvent* event = nullptr);

  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  bool isSelected() const { return selected_; }
  void setSelected(bool selected);
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted);
  // ControlState bits of the current state.
  unsigned state() const;
  bool isTracking() const { return tracking_; }
  bool isTouchInside() const { return touchInside_; }

  // Controls keep their single taps from their ancestors' tap recognizers.
  bool gestureRecognizerShouldBegin(const GestureRecognizer& recognizer) const override;

  void touchesBegan(const Touches& touches, const TouchEvent& event) override;
  void touchesMoved(const Touches& touches, const TouchEvent& event) override;
  void touchesEnded(const Touches& touches, const TouchEvent& event) override;
  void touchesCancelled(const Touches& touches, const TouchEvent& event) override;

 protected:
  // Tracking hooks; returning false from begin/continue stops tracking.
  virtual bool beginTracking(const Touch& touch, const TouchEvent& event) { return true; }
  virtual bool continueTracking(const Touch& touch, const TouchEvent& event) { return true; }
  virtual void endTracking(const Touch* touch, const TouchEvent& event) {}
  virtual void cancelTracking(const TouchEvent& event) {}
  // Called after enabled / selected / highlighted changed.
  virtual void stateDidChange() { setNeedsDisplay(); }
  // True when point (bounds coordinates) is within the tracking area.
  bool isInsideTrackingArea(const QPointF& point) const;

 private:
  using EventAction = std::function<void(Control&, const TouchEvent*)>;
  struct Target {
    int id;
    unsigned events;
    EventAction action;
  };
  int addEventAction(unsigned events, EventAction action);

  std::vector<Target> targets_;
  int nextTargetId_ = 1;
  bool enabled_ = true;
  bool selected_ = false;
  bool highlighted_ = false;
  bool tracking_ = false;
  bool touchInside_ = false;
  int trackedTouchId_ = -1;
};

template <class F>
int Control::addTarget(unsigned events, F action) {
  if (!isCallable(action)) return addEventAction(events, {});
  if constexpr (kActionArity<F> == 0) {
    return addEventAction(events,
                          [a = std::move(action)](Control&, const TouchEvent*) mutable { a(); });
  } else {
    using Sender = ActionSender<F>;
    static_assert(std::is_base_of_v<Control, Sender>, "an action's first parameter is its control");
    static_assert(kActionArity<F> <= 2, "an action takes the control and the event at most");
    if constexpr (!std::is_same_v<Sender, Control>) {
      if (!dynamic_cast<Sender*>(this)) return 0;
    }
    return addEventAction(events, [a = std::move(action)](Control& c, const TouchEvent* e) mutable {
      if constexpr (kActionArity<F> == 1) {
        a(static_cast<Sender&>(c));
      } else {
        a(static_cast<Sender&>(c), e);
      }
    });
  }
}

}  // namespace ovra::platform
