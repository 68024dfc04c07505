// The navigation controller's interactive pop: an edge swipe moves the top screen with the
// finger over the one below, and on release pops it (past half the width or flicked) or slides
// it back, with the appearance calls of a pop or of nothing having happened; swipes that do
// not start at the edge, or on the root screen, do nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/NavigationController.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/ViewController.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

using namespace std::chrono_literals;
using Log = std::vector<std::string>;

class Screen : public ViewController {
 public:
  Screen(std::string name, Log& log) : name_(std::move(name)), log_(log) {}
  void viewDidAppear(bool) override { log_.push_back(name_ + ".didAppear"); }
  void viewDidDisappear(bool) override { log_.push_back(name_ + ".didDisappear"); }

 private:
  std::string name_;
  Log& log_;
};

class NavigationInteractivePopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    a = std::make_shared<Screen>("A", log);
    b = std::make_shared<Screen>("B", log);
    nav = std::make_shared<NavigationController>(a);
    ui.setRootViewController(nav);
    ASSERT_TRUE(nav->pushViewController(b, false));
    ui.advance(500ms);
    log.clear();
  }
  Log log;
  test::UiTestDriver ui;
  std::shared_ptr<Screen> a, b;
  std::shared_ptr<NavigationController> nav;
};

TEST_F(NavigationInteractivePopTest, EdgeSwipePopsOrSlidesBack) {
  struct Case {
    const char* name;
    double fromX, toX;
    std::chrono::milliseconds stepTime;
    bool popped;
  };
  const Case cases[] = {
      {"past half the width", 5, 250, 100ms, true},
      {"short and slow", 5, 100, 100ms, false},
      {"short but flicked", 5, 100, 16ms, true},
      {"not from the edge", 60, 330, 100ms, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (nav->viewControllers().size() == 1) {
      ASSERT_TRUE(nav->pushViewController(b, false));
      ui.advance(500ms);
    }
    log.clear();
    ui.drag({c.fromX, 400}, {c.toX, 400}, 10, c.stepTime, /*lift=*/false);
    const bool fromEdge = c.fromX <= NavigationController::kEdgeSwipeWidth;
    EXPECT_EQ(nav->isInteractivelyPopping(), fromEdge);
    if (fromEdge) {
      // The top screen follows the finger; the one below is in place under it.
      EXPECT_DOUBLE_EQ(b->view()->frame().left(), c.toX - c.fromX);
      EXPECT_EQ(a->view()->superview(), nav->view());
    }
    ui.touchUp({c.toX, 400});
    ui.advance(500ms);
    EXPECT_FALSE(nav->isInteractivelyPopping());
    EXPECT_FALSE(nav->isTransitioning());
    EXPECT_EQ(nav->viewControllers().size(), c.popped ? 1u : 2u);
    EXPECT_EQ(nav->topViewController(), c.popped ? a.get() : b.get());
    EXPECT_DOUBLE_EQ(nav->topViewController()->view()->frame().left(), 0);
    if (c.popped) {
      EXPECT_EQ(b->view()->superview(), nullptr);
      EXPECT_EQ(log, (Log{"B.didDisappear", "A.didAppear"}));
    } else {
      EXPECT_EQ(a->view()->superview(), nullptr) << "the screen below goes again";
      const Log expected = fromEdge ? Log{"B.didAppear", "A.didDisappear"} : Log{};
      EXPECT_EQ(log, expected);
    }
  }
}

TEST_F(NavigationInteractivePopTest, NothingToGoBackToOrSwipeOff) {
  nav->popViewController(false);
  ui.advance(500ms);
  ui.drag({5, 400}, {300, 400}, 10, 100ms);
  ui.advance(500ms);
  EXPECT_EQ(nav->viewControllers().size(), 1u);
  EXPECT_DOUBLE_EQ(a->view()->frame().left(), 0);

  ASSERT_TRUE(nav->pushViewController(b, false));
  ui.advance(500ms);
  nav->interactivePopGestureRecognizer()->setEnabled(false);
  ui.drag({5, 400}, {300, 400}, 10, 100ms);
  ui.advance(500ms);
  EXPECT_EQ(nav->viewControllers().size(), 2u);
}

}  // namespace
}  // namespace ovra::platform
