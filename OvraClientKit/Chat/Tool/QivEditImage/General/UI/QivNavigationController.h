// The editor toolbox's navigation controller with a back swipe over the whole screen: a pan
// anywhere on its view drives the platform's interactive pop (the edge-only swipe is off), on
// every screen but the root, and never starts on a slider, whose drag is its own.
//
//   auto nav = std::make_shared<QivNavigationController>(editor);
//   nav->pushViewController(clip, true);   // a rightward swipe anywhere goes back
#pragma once

#include <memory>

#include "platform/ui/NavigationController.h"

namespace ovra {

namespace platform {
class GestureRecognizer;
class PanGestureRecognizer;
class Touch;
}  // namespace platform

class QivNavigationController : public platform::NavigationController {
 public:
  explicit QivNavigationController(std::shared_ptr<platform::ViewController> root = nullptr)
      : NavigationController(std::move(root)) {}

  void viewDidLoad() override;

  // The whole-screen pan (made in viewDidLoad).
  platform::PanGestureRecognizer* fullScreenPopGestureRecognizer() const { return pan_; }
  // Never on the root screen: only with other than exactly one screen on the stack.
  bool gestureRecognizerShouldBegin(platform::GestureRecognizer& recognizer) const;
  // Not for touches on a slider (or a subclass).
  bool gestureRecognizerShouldReceiveTouch(platform::GestureRecognizer& recognizer,
                                           const platform::Touch& touch) const;

 private:
  platform::PanGestureRecognizer* pan_ = nullptr;
};

}  // namespace ovra
