// Base of the gesture recognizers attached to views: the state machine, actions, failure
// requirements, simultaneous recognition and should-begin hooks. The view it is added to owns
// it; the window feeds it the touches of its view and the view's descendants.
//
//   auto* tap = view->addGestureRecognizer(std::make_unique<TapGestureRecognizer>(
//       [](TapGestureRecognizer& tap) { ... }));
//   tap->requireGestureRecognizerToFail(doubleTap);
#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <functional>
#include <type_traits>
#include <vector>

#include "platform/ui/ActionTraits.h"
#include "platform/ui/Touch.h"

namespace ovra::platform {

class View;
class Window;

enum class GestureState { Possible, Began, Changed, Ended, Cancelled, Failed };
inline constexpr GestureState kGestureRecognized = GestureState::Ended;

class GestureRecognizer : public QObject {
 public:
  using Action = std::function<void(GestureRecognizer&)>;
  using Touches = std::vector<const Touch*>;

  GestureRecognizer() = default;
  explicit GestureRecognizer(Action action);
  ~GestureRecognizer() override;

  // Called on every state change the platform reports (recognized, began,
  // changed, ended, cancelled). action takes the recognizer as its own class or a base of it
  // (PanGestureRecognizer&, GestureRecognizer&), or nothing; an action for a class this
  // recognizer is not is never added.
  template <class F>
  void addAction(F action);
  GestureState state() const { return state_; }
  View* view() const { return view_; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  // When recognized, the touches' views get touchesCancelled and no more touches.
  bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
  void setCancelsTouchesInView(bool cancels) { cancelsTouchesInView_ = cancels; }
  // This recognizes only after other failed (it fails if other recognizes).
  void requireGestureRecognizerToFail(GestureRecognizer* other);

  // Delegate hooks (empty = allow / not simultaneous / receive).
  std::function<bool(GestureRecognizer&)> shouldBegin;
  std::function<bool(GestureRecognizer&, GestureRecognizer& other)> shouldRecognizeSimultaneously;
  std::function<bool(GestureRecognizer&, const Touch&)> shouldReceiveTouch;

  // Centroid of the tracked touches (the last one once they ended), in view's coordinates.
  QPointF locationInView(const View* view) const;
  int numberOfTouches() const { return static_cast<int>(touches_.size()); }
  // Where the tracked touch at index (0 .. numberOfTouches() - 1) is, in view's coordinates
  // (window coordinates when view is null); the recognizer's location for an index outside.
  QPointF locationOfTouch(int index, const View* view) const;

  // Back to Possible with no touches; subclasses clear their own state too.
  virtual void reset();

 protected:
  // For the constructors of concrete recognizers: action made to take a Self, checked when
  // compiled.
  template <class Self, class F>
  static Action typedAction(F action);

  virtual void touchesBegan(const Touches& touches, const TouchEvent& event) {}
  virtual void touchesMoved(const Touches& touches, const TouchEvent& event) {}
  virtual void touchesEnded(const Touches& touches, const TouchEvent& event) {}
  virtual void touchesCancelled(const Touches& touches, const TouchEvent& event);
  // Moves the state machine; Began / Ended from Possible go through the failure requirements,
  // the should-begin hooks and exclusivity with other recognizers.
  void setState(GestureState state);
  const Touches& trackedTouches() const { return touches_; }
  // Centroid of the tracked touches in window coordinates (origin when none is down).
  QPointF trackedCentroid() const;
  static double distanceBetween(const QPointF& a, const QPointF& b);
  // True while waiting for the next touch of a multi-touch-sequence gesture (multi-tap).
  virtual bool waitsBetweenTouches() const { return false; }
  Window* window() const;

 private:
  friend class View;
  friend class Window;

  bool isFinished() const;
  bool isRecognizing() const;
  bool allowedToBegin();
  bool canRecognizeWith(GestureRecognizer& other);
  void transition(GestureState state);
  void requirementFinished();
  void sendActions();
  void addTouches(const Touches& touches);
  void removeTouches(const Touches& touches);

  View* view_ = nullptr;
  GestureState state_ = GestureState::Possible;
  bool enabled_ = true;
  bool cancelsTouchesInView_ = true;
  std::vector<Action> actions_;
  std::vector<QPointer<GestureRecognizer>> requirements_;
  std::vector<QPointer<GestureRecognizer>> dependents_;
  bool pending_ = false;
  GestureState pendingState_ = GestureState::Possible;
  Touches touches_;
  QPointF lastLocation_;
};

template <class Self, class F>
GestureRecognizer::Action GestureRecognizer::typedAction(F action) {
  if (!isCallable(action)) return {};
  if constexpr (kActionArity<F> == 0) {
    return [a = std::move(action)](GestureRecognizer&) mutable { a(); };
  } else {
    using Sender = ActionSender<F>;
    static_assert(std::is_base_of_v<GestureRecognizer, Sender> && std::is_base_of_v<Sender, Self>,
                  "an action's parameter is its recognizer");
    static_assert(kActionArity<F> == 1, "an action takes its recognizer only");
    return [a = std::move(action)](GestureRecognizer& g) mutable { a(static_cast<Sender&>(g)); };
  }
}

template <class F>
void GestureRecognizer::addAction(F action) {
  if (!isCallable(action)) return;
  if constexpr (kActionArity<F> == 0) {
    actions_.push_back([a = std::move(action)](GestureRecognizer&) mutable { a(); });
  } else {
    using Sender = ActionSender<F>;
    static_assert(std::is_base_of_v<GestureRecognizer, Sender>,
                  "an action's parameter is its recognizer");
    static_assert(kActionArity<F> == 1, "an action takes its recognizer only");
    if constexpr (!std::is_same_v<Sender, GestureRecognizer>) {
      if (!dynamic_cast<Sender*>(this)) return;
    }
    actions_.push_back(
        [a = std::move(action)](GestureRecognizer& g) mutable { a(static_cast<Sender&>(g)); });
  }
}

}  // namespace ovra::platform
