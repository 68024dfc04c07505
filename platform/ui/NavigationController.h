// A stack of controllers with a bar on top: push, pop, pop-to, set the stack. The stack is
// the controller's children; only the top one's view is shown and follows the appearance of
// the navigation controller. Transitions are refused while one is running. A swipe from the
// left edge goes back a screen interactively (the screen follows the finger).
//
//   auto nav = std::make_shared<NavigationController>(list);
//   window.setRootViewController(nav);
//   nav->pushViewController(detail, true);
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/ViewController.h"

namespace ovra::platform {

class NavigationBar;
class PanGestureRecognizer;

class NavigationController : public ViewController {
 public:
  explicit NavigationController(std::shared_ptr<ViewController> root = nullptr);
  ~NavigationController() override;

  // False (nothing done) during a transition or when controller is already in a stack.
  bool pushViewController(std::shared_ptr<ViewController> controller, bool animated);
  // The popped controller; nullptr when only the root is left or during a transition.
  std::shared_ptr<ViewController> popViewController(bool animated);
  // Pops everything above controller; returns the popped ones (bottom to top).
  std::vector<std::shared_ptr<ViewController>> popToViewController(ViewController* controller,
                                                                   bool animated);
  std::vector<std::shared_ptr<ViewController>> popToRootViewController(bool animated);
  void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated);
  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const {
    return childViewControllers();
  }
  ViewController* topViewController() const;
  // The top controller, or what it presents.
  ViewController* visibleViewController() const;
  bool isTransitioning() const { return navTransitioning_; }

  NavigationBar* navigationBar();
  bool isNavigationBarHidden() const { return barHidden_; }
  void setNavigationBarHidden(bool hidden, bool animated);
  // Translucent (the default): content extends under the bar. Opaque: content starts below.
  void setBarTranslucent(bool translucent);
  // Rebuilds the bar from the top controller's navigation item (after changing it).
  void updateNavigationBar();

  // Touches that start this close to the left edge can swipe back.
  static constexpr double kEdgeSwipeWidth = 20;
  // The edge swipe on the controller's view (made with it): a rightward pan that starts at the
  // left edge while there is a screen to go back to. Disabling it leaves the back button.
  PanGestureRecognizer* interactivePopGestureRecognizer();
  // Drives the interactive pop from a pan: the edge swipe's action, and any other pan's that
  // wants the same (a full-screen back swipe). While the pan moves, the top screen follows the
  // finger over the one below; released past half the width, or flicked to the right, the top
  // screen is popped, otherwise it slides back and the stack stays as it was.
  void handleNavigationTransition(PanGestureRecognizer& pan);
  bool isInteractivelyPopping() const { return interactive_.active; }

  ViewController* visibleChildForTopLookup() const override { return topViewController(); }
  // Both go back one screen while there is one to go back to; Escape on the root of a
  // presented stack dismisses it.
  bool escapeKeyPressed() override;
  bool backKeyPressed() override;
  void loadView() override;
  void viewDidLayoutSubviews() override;

 protected:
  std::vector<ViewController*> appearanceChildren() const override;

 private:
  QRectF contentFrame() const;
  void transition(std::shared_ptr<ViewController> from, std::shared_ptr<ViewController> to,
                  bool animated, std::vector<std::shared_ptr<ViewController>> removed);
  void showTop(ViewController* top);
  void beginInteractivePop();
  void followInteractivePop(double offset);
  void endInteractivePop(bool finish);
  // Places the top screen offset to the right and the one below in its parallax position.
  void placeInteractivePop(double offset);

  // The screens of an interactive pop while it runs.
  struct InteractivePop {
    bool active = false;
    bool ending = false;
    std::shared_ptr<ViewController> top;
    std::shared_ptr<ViewController> below;
  };

  NavigationBar* bar_ = nullptr;
  bool barHidden_ = false;
  bool translucent_ = true;
  bool navTransitioning_ = false;
  PanGestureRecognizer* edgeSwipe_ = nullptr;
  InteractivePop interactive_;
};

}  // namespace ovra::platform
