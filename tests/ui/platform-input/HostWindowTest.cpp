/*
 * Checks that resizing the host view reaches the window, its root view, the controller's view and
 * the shared screen profile, and that a view's safe area follows from where its frame lies. Resize
 * tests must deliver Qt's posted events before they read the results.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsView>

#include "platform/ui/ScreenProfile.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WindowHostView.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

class HostWindowTest : public ::testing::Test {
 protected:
  void TearDown() override { ScreenProfile::main().resetToDefault(); }
  test::UiTestDriver ui;
};

TEST_F(HostWindowTest, ResizingTheHostResizesTheWindowItsControllerAndTheScreen) {
  auto controller = std::make_shared<ViewController>();
  ui.setRootViewController(controller);
  auto* bottomBar = controller->view()->addSubview(std::make_unique<View>(QRectF(0, 762, 375, 50)));
  // A flexible top margin keeps the bar at the bottom: at height 700 it moves to 700 - 50 = 650,
  // and the flexible width stretches it to 500.
  bottomBar->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleTopMargin);
  QGraphicsView* host = ui.showHost();
  EXPECT_EQ(host->size(), QSize(375, 812));

  host->resize(500, 700);
  QApplication::sendPostedEvents();
  ui.layout();
  EXPECT_EQ(ui.window().bounds(), QRectF(0, 0, 500, 700));
  EXPECT_EQ(ui.root().frame(), QRectF(0, 0, 500, 700));
  EXPECT_EQ(controller->view()->frame(), QRectF(0, 0, 500, 700));
  EXPECT_EQ(bottomBar->frame(), QRectF(0, 650, 500, 50));
  EXPECT_EQ(ScreenProfile::main().size(), QSizeF(500, 700));
  EXPECT_EQ(ScreenProfile::main().safeAreaInsets(), (EdgeInsets{44, 0, 34, 0}));

  host->resize(100, 100);
  QApplication::sendPostedEvents();
  // A host smaller than the minimum does not shrink the window below it.
  EXPECT_EQ(ui.window().bounds().size(),
            QSizeF(WindowHostView::kMinimumWidth, WindowHostView::kMinimumHeight));
}

TEST_F(HostWindowTest, ViewsSeeTheSafeAreaWhereTheyReachIntoIt) {
  ScreenProfile::main().configure({375, 812}, 2, EdgeInsets{44, 0, 34, 0});
  struct Case {
    const char* name;
    QRectF frame;
    EdgeInsets expected;
  };
  // Each inset is the part of the screen's inset that the frame overlaps: a view starting at y 22
  // under a 44 high status bar gets 44 - 22 = 22. The bar at 762 ends at 812 and so gets the full
  // 34.
  const Case cases[] = {
      {"the whole screen", {0, 0, 375, 812}, {44, 0, 34, 0}},
      {"a bar at the top", {0, 0, 375, 64}, {44, 0, 0, 0}},
      {"half under the status bar", {0, 22, 375, 100}, {22, 0, 0, 0}},
      {"the middle", {0, 200, 375, 300}, {0, 0, 0, 0}},
      {"an input bar at the bottom", {0, 762, 375, 50}, {0, 0, 34, 0}},
  };
  for (const Case& c : cases) {
    auto* v = ui.root().addSubview(std::make_unique<View>(c.frame));
    EXPECT_EQ(v->safeAreaInsets(), c.expected) << c.name;
    v->removeFromSuperview();
  }
  View loose(QRectF(0, 0, 375, 812));
  EXPECT_EQ(loose.safeAreaInsets(), EdgeInsets{}) << "outside a window";

  ScreenProfile::main().configure({375, 812}, 2, EdgeInsets{});  // a desktop host's choice
  // The new insets apply at once, with no layout pass in between.
  EXPECT_EQ(ui.root().safeAreaInsets(), EdgeInsets{});
}

}  // namespace
}  // namespace ovra::platform
