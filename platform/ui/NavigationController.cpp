/*
 * Keeps a stack of child controllers and shows the last one under a navigation bar. The push, pop
 * and set methods change the child list first, then hand the old and new top to transition(),
 * which swaps the views and sends the appearance calls. An edge drag works the other way round: it
 * moves the views first and changes the list once the pop is completed. Both paths set
 * navTransitioning_, and the stack methods refuse while it is set. Before the view is loaded,
 * stack changes touch the list alone, and loadView() shows whatever is on top by then.
 */
#include "platform/ui/NavigationController.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/ui/NavigationBar.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/View.h"

namespace ovra::platform {
namespace {

// The screen below moves a third of the width while the top one crosses it.
constexpr double kParallax = 0.3;
constexpr double kFlickVelocity = 500;  // points per second to the right
constexpr double kSwipeDuration = 0.3;  // seconds for a whole width

}  // namespace

NavigationController::NavigationController(std::shared_ptr<ViewController> root) {
  if (root) addChildViewController(std::move(root));
}

NavigationController::~NavigationController() = default;

void NavigationController::loadView() {
  auto container = std::make_unique<View>(ScreenProfile::main().bounds());
  container->setBackgroundColor(Qt::white);
  double barHeight = ScreenProfile::main().safeAreaInsets().top + NavigationBar::kContentHeight;
  auto bar = std::make_unique<NavigationBar>(QRectF(0, 0, container->bounds().width(), barHeight));
  bar->setAutoresizingMask(kAutoresizingFlexibleWidth);
  bar_ = container->addSubview(std::move(bar));
  // The handler holds a weak reference, so the recognizer, which lives in this controller's own
  // view, doesn't keep the controller alive.
  auto weak = weak_from_this();
  auto swipe = std::make_unique<PanGestureRecognizer>([weak](PanGestureRecognizer& pan) {
    if (auto self = weak.lock())
      static_cast<NavigationController*>(self.get())->handleNavigationTransition(pan);
  });
  swipe->shouldBegin = [this](GestureRecognizer& g) {
    auto& pan = static_cast<PanGestureRecognizer&>(g);
    const QPointF moved = pan.translationInView(view());
    // Where the finger went down: at x 40 after moving 25 to the right, the drag began at x 15.
    // That point has to be near the left edge, and the movement more to the right than up or down.
    const QPointF start = pan.locationInView(view()) - moved;
    return childViewControllers().size() > 1 && !navTransitioning_ &&
           start.x() <= kEdgeSwipeWidth && moved.x() > std::abs(moved.y());
  };
  edgeSwipe_ = container->addGestureRecognizer(std::move(swipe));
  setView(std::move(container));
  // showTop() asks for view(), so the container has to be set before this. Controllers stacked
  // before loading get on screen here.
  if (ViewController* top = topViewController()) showTop(top);
}

void NavigationController::viewDidLayoutSubviews() {
  if (ViewController* top = topViewController(); top && top->isViewLoaded()) {
    top->view()->setFrame(contentFrame());
  }
}

NavigationBar* NavigationController::navigationBar() {
  // Called for its effect: bar_ is null until loadView() has run.
  view();
  return bar_;
}

// The area for a child's view: all of the container when the bar is hidden or translucent,
// otherwise what lies below it. A container 568 high with a bar 64 high leaves y 64 and height
// 504.
QRectF NavigationController::contentFrame() const {
  QRectF all = const_cast<NavigationController*>(this)->view()->bounds();
  if (barHidden_ || translucent_ || !bar_) return all;
  double top = bar_->frame().bottom();
  return QRectF(all.x(), top, all.width(), std::max(0.0, all.height() - top));
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated) {
  barHidden_ = hidden;
  navigationBar()->setHidden(hidden);
  if (ViewController* top = topViewController(); top && top->isViewLoaded()) {
    top->view()->setFrame(contentFrame());
  }
}

void NavigationController::setBarTranslucent(bool translucent) {
  translucent_ = translucent;
  // The top view gets its new frame in viewDidLayoutSubviews(), on the next layout pass.
  view()->setNeedsLayout();
}

ViewController* NavigationController::topViewController() const {
  const auto& stack = childViewControllers();
  return stack.empty() ? nullptr : stack.back().get();
}

ViewController* NavigationController::visibleViewController() const {
  ViewController* top = topViewController();
  if (presentedViewController()) return presentedViewController();
  return top;
}

std::vector<ViewController*> NavigationController::appearanceChildren() const {
  // During a transition the two screens involved get their appearance calls from the transition
  // code, so no child is listed for them here.
  if (navTransitioning_) return {};
  if (ViewController* top = topViewController()) return {top};
  return {};
}

void NavigationController::updateNavigationBar() {
  if (!isViewLoaded()) return;
  ViewController* top = topViewController();
  if (!top) {
    bar_->showItem(NavigationItem{}, QString(), {});
    return;
  }
  const auto& stack = childViewControllers();
  QString backTitle;
  // The title names the screen below. With one controller it stays empty, and the bar then shows
  // no back button.
  if (stack.size() > 1) {
    const NavigationItem& below = stack[stack.size() - 2]->navigationItem();
    backTitle = below.backButtonTitle.isEmpty() ? QStringLiteral("返回") : below.backButtonTitle;
  }
  auto weak = weak_from_this();
  bar_->showItem(top->navigationItem(), backTitle, [weak] {
    if (auto self = weak.lock())
      static_cast<NavigationController*>(self.get())->popViewController(true);
  });
}

void NavigationController::showTop(ViewController* top) {
  View* v = top->view();
  v->setFrame(contentFrame());
  v->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
  view()->insertSubviewBelow(v, bar_);
  // The back action needs a weak reference to this controller, so the bar is left alone while no
  // shared_ptr owns it.
  if (!weak_from_this().expired()) updateNavigationBar();
}

bool NavigationController::pushViewController(std::shared_ptr<ViewController> controller,
                                              bool animated) {
  // A controller that already has a parent is refused, which also rules out pushing one twice.
  if (!controller || navTransitioning_ || controller->parentViewController()) return false;
  std::shared_ptr<ViewController> from;
  if (!childViewControllers().empty()) from = childViewControllers().back();
  addChildViewController(controller);
  transition(std::move(from), controller, animated, {});
  controller->didMoveToParentViewController(this);
  return true;
}

bool NavigationController::backKeyPressed() {
  if (childViewControllers().size() < 2) return false;
  popViewController(true);  // refused while a transition runs; the key is still taken
  return true;
}

bool NavigationController::escapeKeyPressed() {
  // Going back comes first; the base class gets the key when there is nothing to pop.
  return backKeyPressed() || ViewController::escapeKeyPressed();
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated) {
  const auto& stack = childViewControllers();
  if (navTransitioning_ || stack.size() < 2) return nullptr;
  // Both are copied out before the removal, because stack refers to the live list. With A, B, C
  // the pop goes from C to B; read after the removal, the second last entry would be A.
  std::shared_ptr<ViewController> popped = stack.back();
  std::shared_ptr<ViewController> to = stack[stack.size() - 2];
  popped->willMoveToParentViewController(nullptr);
  popped->removeFromParentViewController();
  transition(popped, to, animated, {popped});
  return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(
    ViewController* controller, bool animated) {
  // A copy, so that removing children below doesn't disturb the iterator. With A, B, C, D and a
  // pop to B, C and D are returned and the transition runs from D straight to B.
  auto stack = childViewControllers();
  auto it = std::find_if(stack.begin(), stack.end(),
                         [controller](const auto& c) { return c.get() == controller; });
  if (navTransitioning_ || it == stack.end() || it + 1 == stack.end()) return {};
  std::vector<std::shared_ptr<ViewController>> popped(it + 1, stack.end());
  std::shared_ptr<ViewController> from = stack.back();
  for (auto& p : popped) {
    p->willMoveToParentViewController(nullptr);
    p->removeFromParentViewController();
  }
  transition(from, *it, animated, popped);
  return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewController(
    bool animated) {
  if (childViewControllers().empty()) return {};
  return popToViewController(childViewControllers().front().get(), animated);
}

void NavigationController::setViewControllers(
    std::vector<std::shared_ptr<ViewController>> controllers, bool animated) {
  if (navTransitioning_) return;
  std::shared_ptr<ViewController> from;
  if (!childViewControllers().empty()) from = childViewControllers().back();
  std::vector<std::shared_ptr<ViewController>> removed;
  // All the old children are detached, even those that stay, and then added again in the new
  // order. The loop runs over a copy because each removal changes the list.
  for (auto& old : std::vector<std::shared_ptr<ViewController>>(childViewControllers())) {
    bool kept = std::find(controllers.begin(), controllers.end(), old) != controllers.end();
    old->willMoveToParentViewController(nullptr);
    old->removeFromParentViewController();
    if (!kept) removed.push_back(old);
  }
  for (auto& c : controllers) {
    if (c) addChildViewController(c);
  }
  std::shared_ptr<ViewController> to;
  if (!childViewControllers().empty()) to = childViewControllers().back();
  // The same screen stays on top, so no views are swapped, but the one below may differ and with
  // it the back title.
  if (to == from) {
    if (isViewLoaded()) updateNavigationBar();
    return;
  }
  transition(from, to, animated, removed);
}

void NavigationController::transition(std::shared_ptr<ViewController> from,
                                      std::shared_ptr<ViewController> to, bool animated,
                                      std::vector<std::shared_ptr<ViewController>> removed) {
  if (!isViewLoaded()) return;
  bool visible = isVisible();
  if (to) showTop(to.get());
  // Off screen the views are swapped at once, without appearance calls and without blocking
  // further stack changes.
  if (!visible) {
    if (from && from != to && from->isViewLoaded()) (void)from->view()->takeFromSuperview();
    return;
  }
  navTransitioning_ = true;
  if (from) beginChildAppearance(*from, false, animated);
  if (to) beginChildAppearance(*to, true, animated);
  auto weak = weak_from_this();
  // The closure owns both controllers and the removed ones, so they live until the transition is
  // over even if the caller drops them. The children are finished off even when this controller
  // has gone by then.
  afterTransition(animated, [weak, from, to, removed = std::move(removed)] {
    auto self = std::static_pointer_cast<NavigationController>(weak.lock());
    if (from && from->isViewLoaded() && from != to) (void)from->view()->takeFromSuperview();
    if (from) endChildAppearance(*from);
    if (to) endChildAppearance(*to);
    if (self) self->navTransitioning_ = false;
  });
}

// --- Interactive pop ----------------------------------------------------------------------------

PanGestureRecognizer* NavigationController::interactivePopGestureRecognizer() {
  view();
  return edgeSwipe_;
}

void NavigationController::handleNavigationTransition(PanGestureRecognizer& pan) {
  const double offset = pan.translationInView(view()).x();
  switch (pan.state()) {
    case GestureState::Began:
      beginInteractivePop();
      followInteractivePop(offset);
      break;
    case GestureState::Changed:
      followInteractivePop(offset);
      break;
    case GestureState::Ended: {
      const double width = view()->bounds().width();
      // Either test is enough. In a width of 320, letting go at 170 completes the pop, and so does
      // letting go at 40 while moving at 600; at 40 and 100 the screen slides back.
      const bool farEnough = offset > width / 2;
      const bool flicked = pan.velocityInView(view()).x() > kFlickVelocity;
      endInteractivePop(farEnough || flicked);
      break;
    }
    case GestureState::Cancelled:
    case GestureState::Failed:
      endInteractivePop(false);
      break;
    case GestureState::Possible:
      break;
  }
}

void NavigationController::beginInteractivePop() {
  const auto& stack = childViewControllers();
  // When this refuses, active stays false and the later follow and end calls of the same drag do
  // nothing.
  if (interactive_.active || navTransitioning_ || stack.size() < 2 || !isVisible()) return;
  // The child list is left as it is during the drag, so a cancelled pop has no parent links to
  // restore.
  interactive_ = InteractivePop{true, false, stack.back(), stack[stack.size() - 2]};
  navTransitioning_ = true;
  View* below = interactive_.below->view();
  below->setFrame(contentFrame());
  below->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
  view()->insertSubviewBelow(below, interactive_.top->view());
  beginChildAppearance(*interactive_.top, false, true);
  beginChildAppearance(*interactive_.below, true, true);
}

// At width 320 the lower screen starts at -96, is at -48 when the top one has moved 160, and
// reaches 0 as the top one leaves at 320.
void NavigationController::placeInteractivePop(double offset) {
  const double width = view()->bounds().width();
  const QRectF content = contentFrame();
  interactive_.top->view()->setFrame(content.translated(offset, 0));
  interactive_.below->view()->setFrame(
      content.translated(-width * kParallax * (1 - offset / std::max(1.0, width)), 0));
}

void NavigationController::followInteractivePop(double offset) {
  if (!interactive_.active || interactive_.ending) return;
  // The top screen can't be dragged left of its resting place or past the right edge.
  placeInteractivePop(std::clamp(offset, 0.0, view()->bounds().width()));
}

void NavigationController::endInteractivePop(bool finish) {
  if (!interactive_.active || interactive_.ending) return;
  // Set before the animation starts, so further drag events can't move the screens or end the pop
  // a second time.
  interactive_.ending = true;
  const double width = view()->bounds().width();
  const double now = interactive_.top->view()->frame().left() - contentFrame().left();
  // The time fits the distance left. From 240 of 320, finishing covers 80 points in 0.075 seconds
  // and going back covers 240 in 0.225.
  const double left = finish ? width - now : now;
  auto weak = weak_from_this();
  View::animate(
      durationFromSeconds(kSwipeDuration * std::clamp(left / std::max(1.0, width), 0.0, 1.0)),
      [this, finish, width] { placeInteractivePop(finish ? width : 0); },
      [weak, finish](bool) {
        auto self = std::static_pointer_cast<NavigationController>(weak.lock());
        if (!self) return;
        // The state is reset before any controller is called, and the local copy keeps both
        // controllers alive to the end of this block.
        InteractivePop pop = std::exchange(self->interactive_, InteractivePop{});
        if (finish) {
          pop.top->willMoveToParentViewController(nullptr);
          pop.top->removeFromParentViewController();
          (void)pop.top->view()->takeFromSuperview();
          pop.below->view()->setFrame(self->contentFrame());
        } else {
          // Back as it was: the top screen appears again and the one below goes.
          beginChildAppearance(*pop.top, true, true);
          beginChildAppearance(*pop.below, false, true);
          (void)pop.below->view()->takeFromSuperview();
          pop.top->view()->setFrame(self->contentFrame());
        }
        // These close the last pair of begin calls: the one from the start of the drag when the
        // pop finished, or the reversed one above when it was cancelled.
        endChildAppearance(*pop.top);
        endChildAppearance(*pop.below);
        self->navTransitioning_ = false;
        // The bar kept the old title during the drag; it is rebuilt now that the child list is
        // settled.
        self->updateNavigationBar();
      });
}

}  // namespace ovra::platform
