/*
 * Replaces the navigation controller's own pop gesture with a pan recognizer on its whole view,
 * which feeds the same kind of transition through handleNavigationTransition. Two hooks decide
 * when the pan may start and which touches it sees.
 */
#include "OvraClientKit/Chat/Tool/QivEditImage/General/UI/QivNavigationController.h"

#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Touch.h"
#include "platform/ui/View.h"

namespace ovra {

void QivNavigationController::viewDidLoad() {
  NavigationController::viewDidLoad();
  view()->setBackgroundColor(QColor());
  auto weak = weak_from_this();
  // The view owns the recognizer and the recognizer its callback, so a strong pointer here would
  // keep the controller alive through its own view.
  auto pan = std::make_unique<platform::PanGestureRecognizer>(
      [weak](platform::PanGestureRecognizer& recognizer) {
        if (auto self = weak.lock())
          static_cast<QivNavigationController*>(self.get())->handleNavigationTransition(recognizer);
      });
  pan->shouldBegin = [this](platform::GestureRecognizer& g) {
    return gestureRecognizerShouldBegin(g);
  };
  pan->shouldReceiveTouch = [this](platform::GestureRecognizer& g, const platform::Touch& t) {
    return gestureRecognizerShouldReceiveTouch(g, t);
  };
  pan_ = view()->addGestureRecognizer(std::move(pan));
  if (platform::PanGestureRecognizer* edge = interactivePopGestureRecognizer())
    edge->setEnabled(false);
}

bool QivNavigationController::gestureRecognizerShouldBegin(platform::GestureRecognizer&) const {
  // With only the root controller on the stack there is nothing to pop.
  return viewControllers().size() != 1;
}

bool QivNavigationController::gestureRecognizerShouldReceiveTouch(
    platform::GestureRecognizer&, const platform::Touch& touch) const {
  // Dragging a slider's knob sideways would otherwise also pull the screen away. Only a touch
  // whose view is itself a slider is refused.
  return dynamic_cast<const platform::Slider*>(touch.view()) == nullptr;
}

}  // namespace ovra
