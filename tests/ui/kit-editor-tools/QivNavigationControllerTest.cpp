// The editor toolbox's navigation controller: a rightward swipe anywhere on a pushed screen
// goes back (the edge-only swipe is off), never on the root screen, and never from a slider,
// which keeps its own drag.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "OvraClientKit/Chat/Tool/QivEditImage/General/UI/QivNavigationController.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/Slider.h"
#include "platform/ui/ViewController.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;

class QivNavigationControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = std::make_shared<platform::ViewController>();
    nav = std::make_shared<QivNavigationController>(root);
    ui.setRootViewController(nav);
  }
  void push() {
    pushed = std::make_shared<platform::ViewController>();
    slider =
        pushed->view()->addSubview(std::make_unique<platform::Slider>(QRectF(40, 600, 295, 40)));
    ASSERT_TRUE(nav->pushViewController(pushed, false));
    ui.advance(500ms);
  }
  void swipe(QPointF from, QPointF to) {
    ui.drag(from, to, 10, 50ms);
    ui.advance(500ms);
  }
  test::UiTestDriver ui;
  std::shared_ptr<platform::ViewController> root, pushed;
  std::shared_ptr<QivNavigationController> nav;
  platform::Slider* slider = nullptr;
};

TEST_F(QivNavigationControllerTest, SwipeAnywhereGoesBackButNotOnTheRoot) {
  EXPECT_FALSE(nav->view()->backgroundColor().isValid()) << "clear";
  EXPECT_FALSE(nav->interactivePopGestureRecognizer()->isEnabled());
  ASSERT_NE(nav->fullScreenPopGestureRecognizer(), nullptr);
  swipe({150, 400}, {360, 400});
  EXPECT_EQ(nav->viewControllers().size(), 1u) << "nothing to go back to";
  EXPECT_DOUBLE_EQ(root->view()->frame().left(), 0);

  push();
  swipe({150, 400}, {360, 400});  // from the middle of the screen, not the edge
  ASSERT_EQ(nav->viewControllers().size(), 1u);
  EXPECT_EQ(nav->topViewController(), root.get());
}

TEST_F(QivNavigationControllerTest, ASliderKeepsItsDrag) {
  push();
  slider->setValue(0);
  swipe({45, 620}, {330, 620});
  EXPECT_EQ(nav->viewControllers().size(), 2u);
  EXPECT_GT(slider->value(), 0.5f);
}

}  // namespace
}  // namespace ovra
