// Views removed or destroyed during event dispatch, recognizers removed from their own
// action, layout that re-enters itself and controllers dismissed from their appear callbacks.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizers.h"
#include "platform/ui/ViewController.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

using namespace std::chrono_literals;

// Removes or destroys views, recognizers, controllers and a whole window while an event, layout
// pass or transition is still using them, then checks counters, weak pointers and window state.
// Time passes only when a test advances the driver's clock, so each test decides what is still
// pending at the moment of removal. A view that its superview owns is detached at once but
// destroyed later, when the driver drains; a view the test owns dies on reset.
TEST(RobustnessTest, ButtonRemovingItselfDuringTouchUpIsSafe) {
  test::UiTestDriver ui;
  auto* button = ui.root().addSubview(std::make_unique<Button>(QRectF(0, 0, 100, 50)));
  int after = 0;
  button->addTarget(kControlEventTouchUpInside, [](Control& c) { c.removeFromSuperview(); });
  button->addTarget(kControlEventTouchUpInside, [&](Control&) { ++after; });
  ui.tap({50, 25});
  EXPECT_EQ(after, 1);  // the view lives until the event is over
  EXPECT_EQ(ui.viewAt({50, 25}), &ui.root());
}

TEST(RobustnessTest, HitViewDestroyedMidTouchGetsNoMoreTouches) {
  test::UiTestDriver ui;
  auto owned = std::make_unique<Button>(QRectF(0, 0, 100, 50));
  // Passing a raw pointer leaves ownership with the test, so the reset below destroys the button
  // at once, in the middle of the touch.
  ui.root().addSubview(owned.get());  // the test keeps ownership
  int events = 0;
  owned->addTarget(kControlEventAllTouchEvents, [&](Control&) { ++events; });
  ui.touchDown({50, 25});
  owned.reset();
  ui.touchMove({60, 25});
  ui.touchUp({60, 25});
  // Only the touch down was counted. The move and the up find no view, yet the up must still clear
  // the window's active touch.
  EXPECT_EQ(events, 1);
  EXPECT_EQ(ui.window().activeTouchCount(), 0u);
}

TEST(RobustnessTest, RecognizerRemovedFromItsOwnActionIsSafe) {
  test::UiTestDriver ui;
  auto* view = ui.root().addSubview(std::make_unique<View>(QRectF(0, 0, 100, 100)));
  int fired = 0;
  view->addGestureRecognizer(std::make_unique<TapGestureRecognizer>([&](GestureRecognizer& g) {
    ++fired;
    // The view owns the recognizer, so this gives it up while its own action is still running.
    // Nothing may use g after this call.
    g.view()->removeGestureRecognizer(&g);
  }));
  ui.tap({50, 50});
  ui.advance(1s);
  ui.tap({50, 50});
  EXPECT_EQ(fired, 1);
  EXPECT_TRUE(view->gestureRecognizers().empty());
}

TEST(RobustnessTest, ViewDestroyedWhileItsLongPressTimerIsPendingIsSafe) {
  test::UiTestDriver ui;
  auto* view = ui.root().addSubview(std::make_unique<View>(QRectF(0, 0, 100, 100)));
  int fired = 0;
  view->addGestureRecognizer(
      std::make_unique<LongPressGestureRecognizer>([&](GestureRecognizer&) { ++fired; }));
  ui.touchDown({50, 50});
  // The clock has not moved since the touch went down, so the press is still waiting when its view
  // leaves.
  view->removeFromSuperview();
  ui.drain();  // destroyed here
  ui.advance(1s);
  ui.touchUp({50, 50});
  EXPECT_EQ(fired, 0);
}

// Counts its layout passes and asks for another during each of the first requests_ passes. With 2
// requests, passes 1 and 2 ask again and pass 3 does not, giving 3 in all.
class ReenteringView : public View {
 public:
  ReenteringView(int requests, bool resizeSelf) : requests_(requests), resize_(resizeSelf) {}
  void layoutSubviews() override {
    ++passes;
    layoutIfNeeded();  // re-entry is ignored
    if (passes <= requests_) setNeedsLayout();
    // The width depends on the pass number, so every pass sets a different frame and the request
    // is never a no-op.
    if (resize_) setFrame(QRectF(0, 0, 100 + passes, 100));  // also asks for layout
  }
  int passes = 0;

 private:
  int requests_;
  bool resize_;
};

TEST(RobustnessTest, LayoutThatReentersItselfRunsAgainThenStops) {
  test::UiTestDriver ui;
  auto* view = ui.root().addSubview(std::make_unique<ReenteringView>(2, false));
  ui.drain();
  EXPECT_EQ(view->passes, 3);
  EXPECT_FALSE(view->needsLayout());
}

TEST(RobustnessTest, LayoutThatAlwaysInvalidatesItselfIsCutOff) {
  test::UiTestDriver ui;
  auto* view = ui.root().addSubview(std::make_unique<ReenteringView>(1000, true));
  ui.drain();
  // One regular pass plus the permitted repeats. The last pass asked for layout too, and that
  // request is dropped, so the view ends up clean.
  EXPECT_EQ(view->passes, View::kMaxSelfRelayouts + 1);
  EXPECT_FALSE(view->needsLayout());
}

// Dismisses itself from one of its two appear callbacks: without animation from viewWillAppear, or
// animated from viewDidAppear. The counters show whether each step happened exactly once.
class SelfDismissingController : public ViewController {
 public:
  explicit SelfDismissingController(bool inWillAppear) : inWillAppear_(inWillAppear) {}
  void viewWillAppear(bool) override {
    if (inWillAppear_) dismissViewController(false, [this] { ++dismissed; });
  }
  void viewDidAppear(bool) override {
    ++appeared;
    if (!inWillAppear_) dismissViewController(true, [this] { ++dismissed; });
  }
  int appeared = 0;
  int dismissed = 0;

 private:
  bool inWillAppear_;
};

TEST(RobustnessTest, ControllerDismissedDuringItsOwnAppearCallbacks) {
  for (bool inWillAppear : {true, false}) {
    SCOPED_TRACE(inWillAppear ? "viewWillAppear" : "viewDidAppear");
    test::UiTestDriver ui;
    auto root = std::make_shared<ViewController>();
    ui.setRootViewController(root);
    auto modal = std::make_shared<SelfDismissingController>(inWillAppear);
    ASSERT_TRUE(root->presentViewController(modal, true));
    ui.advance(1s);
    // Holds for both rounds: even when the dismissal is requested in viewWillAppear, viewDidAppear
    // still runs once.
    EXPECT_EQ(modal->appeared, 1);
    EXPECT_EQ(modal->dismissed, 1);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_FALSE(modal->isVisible());
  }
}

TEST(RobustnessTest, ControllerReleasedDuringItsTransitionIsSafe) {
  test::UiTestDriver ui;
  auto root = std::make_shared<ViewController>();
  auto presented = std::make_shared<ViewController>();
  std::weak_ptr<ViewController> weakRoot = root;
  std::weak_ptr<ViewController> weakPresented = presented;
  ui.setRootViewController(root);
  root->presentViewController(presented, true);
  presented.reset();
  // The test's reference to the presented controller is already gone. Now the window lets go of
  // the root and the next line drops the test's last reference, so only the running transition may
  // keep the two alive.
  ui.window().setRootViewController(nullptr);
  root.reset();
  ui.advance(1s);
  // The finished transition let both go, and the window shows neither.
  EXPECT_TRUE(weakRoot.expired());
  EXPECT_TRUE(weakPresented.expired());
  EXPECT_EQ(ui.window().rootViewController(), nullptr);
}

TEST(RobustnessTest, WindowDestroyedWithTouchesAndTimersPendingIsSafe) {
  auto ui = std::make_unique<test::UiTestDriver>();
  auto* view = ui->root().addSubview(std::make_unique<View>(QRectF(0, 0, 100, 100)));
  auto fired = std::make_shared<int>(0);
  std::weak_ptr<int> held = fired;
  auto press = std::make_unique<LongPressGestureRecognizer>();
  // Captured by value, so the action holds its own reference to the counter. Once the test drops
  // its own, the weak pointer can expire only when this closure is destroyed; a capture by
  // reference would prove nothing.
  press->addAction([fired](GestureRecognizer&) { ++*fired; });
  view->addGestureRecognizer(std::move(press));
  ui->touchDown({50, 50});
  // Has to be read before the reset below, which leaves the pointer null.
  EXPECT_EQ(*fired, 0);
  fired.reset();
  ui.reset();
  // The pending press went with its window and holds nothing any more.
  EXPECT_TRUE(held.expired());
}

}  // namespace
}  // namespace ovra::platform
