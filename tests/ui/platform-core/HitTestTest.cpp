// Hit testing: parent bounds gate children, views can pass touches on, and the rules for
// hidden, transparent and non-interactive views; conversions across transforms.
#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/View.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

// Recognizes touches only on its left half, passing the rest on.
class PassThroughView : public View {
 public:
  using View::View;
  // The normal search runs first, so a hit on a subview is returned unchanged. Only when the
  // answer is this view itself does it become null, and the caller then goes on to the views
  // behind.
  View* hitTest(const QPointF& point, const TouchEvent* event) override {
    View* hit = View::hitTest(point, event);
    return hit == this ? nullptr : hit;
  }
};

TEST(HitTestTest, ChildOutsideItsParentIsHitOnlyWhereTheParentAllows) {
  test::UiTestDriver ui;
  auto* parent = ui.root().addSubview(std::make_unique<View>(QRectF(100, 100, 100, 100)));
  // The frame is in the parent's coordinates: in the root the child covers 150 to 250 on both axes
  // and shares only 150 to 200 with its parent.
  auto* child = parent->addSubview(std::make_unique<View>(QRectF(50, 50, 100, 100)));

  EXPECT_EQ(ui.viewAt({175, 175}), child);       // inside both
  EXPECT_EQ(ui.viewAt({225, 225}), &ui.root());  // child sticks out: parent refuses
  EXPECT_EQ(ui.viewAt({120, 120}), parent);
}

TEST(HitTestTest, HitTestReturningNoneLetsTheTouchReachTheViewBelow) {
  test::UiTestDriver ui;
  auto* below = ui.root().addSubview(std::make_unique<View>(QRectF(0, 0, 200, 200)));
  // Added later over the same area, so the overlay is asked before the view below it.
  auto* overlay = ui.root().addSubview(std::make_unique<PassThroughView>(QRectF(0, 0, 200, 200)));
  auto* badge = overlay->addSubview(std::make_unique<View>(QRectF(10, 10, 20, 20)));

  EXPECT_EQ(ui.viewAt({100, 100}), below);
  EXPECT_EQ(ui.viewAt({15, 15}), badge);  // the overlay's own children still take touches
}

TEST(HitTestTest, HiddenTransparentAndNonInteractiveViewsAreSkipped) {
  struct Case {
    const char* name;
    void (*configure)(View&);
  };
  const Case cases[] = {
      {"hidden", [](View& v) { v.setHidden(true); }},
      {"alpha below 0.01", [](View& v) { v.setAlpha(0.005); }},
      {"interaction off", [](View& v) { v.setUserInteractionEnabled(false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new driver for each case keeps one case's views out of the next.
    test::UiTestDriver ui;
    auto* below = ui.root().addSubview(std::make_unique<View>(QRectF(0, 0, 100, 100)));
    auto* top = ui.root().addSubview(std::make_unique<View>(QRectF(0, 0, 100, 100)));
    // This child is itself visible and interactive and lies under the tested point, so the test
    // also shows that skipping a view skips its whole subtree.
    top->addSubview(std::make_unique<View>(QRectF(0, 0, 50, 50)));
    c.configure(*top);
    EXPECT_EQ(ui.viewAt({10, 10}), below);
  }
}

TEST(HitTestTest, FrontmostSiblingWinsAndReorderingChangesTheWinner) {
  test::UiTestDriver ui;
  auto* a = ui.root().addSubview(std::make_unique<View>(QRectF(0, 0, 100, 100)));
  auto* b = ui.root().addSubview(std::make_unique<View>(QRectF(0, 0, 100, 100)));
  // With equal frames the sibling added last is in front.
  EXPECT_EQ(ui.viewAt({50, 50}), b);
  ui.root().bringSubviewToFront(a);
  EXPECT_EQ(ui.viewAt({50, 50}), a);
  ui.root().sendSubviewToBack(a);
  EXPECT_EQ(ui.viewAt({50, 50}), b);
}

TEST(HitTestTest, ButtonEnlargedEdgeTakesTouchesAroundIt) {
  test::UiTestDriver ui;
  auto* button = ui.root().addSubview(std::make_unique<Button>(QRectF(100, 100, 20, 20)));
  EXPECT_NE(ui.viewAt({95, 110}), button);
  // Ten more on each side turns 100..120 into 90..130, so 95 and 129 are inside and 131 is
  // outside.
  button->setEnlargedEdge(EdgeInsets{10, 10, 10, 10});
  EXPECT_EQ(ui.viewAt({95, 110}), button);
  EXPECT_EQ(ui.viewAt({110, 129}), button);
  EXPECT_NE(ui.viewAt({110, 131}), button);
}

TEST(HitTestTest, TransformedViewsAreHitAndConvertedInTheirOwnCoordinates) {
  test::UiTestDriver ui;
  auto* v = ui.root().addSubview(std::make_unique<View>(QRectF(100, 100, 100, 50)));
  // Scaling keeps the center, so the frame becomes 200 by 100 with its left at 150 - 100 = 50 and
  // its top at 125 - 50 = 75.
  v->setTransform(QTransform().scale(2, 2));  // around the center (150, 125)
  EXPECT_EQ(v->frame(), QRectF(50, 75, 200, 100));
  // This point is outside the unscaled rectangle, which starts at (100, 100), so the hit depends
  // on the transform being applied.
  EXPECT_EQ(ui.viewAt({60, 80}), v);
  // A null view stands for window coordinates. The center maps to the middle of the view's own 100
  // by 50 bounds, (50, 25), whatever the scale; the tolerance allows for rounding in the inverse
  // transform.
  QPointF local = v->convertPointFrom(QPointF(150, 125), nullptr);
  EXPECT_NEAR(local.x(), 50, 1e-9);
  EXPECT_NEAR(local.y(), 25, 1e-9);
  // In the other direction the size doubles, and the local origin lands on the frame's top left
  // corner.
  QRectF inWindow = v->convertRectTo(QRectF(0, 0, 10, 10), nullptr);
  EXPECT_EQ(inWindow, QRectF(50, 75, 20, 20));
}

TEST(HitTestTest, BoundsOriginShiftsChildrenLikeAScrollOffset) {
  test::UiTestDriver ui;
  auto* scroller = ui.root().addSubview(std::make_unique<View>(QRectF(0, 100, 375, 300)));
  auto* row = scroller->addSubview(std::make_unique<View>(QRectF(0, 200, 375, 50)));
  // A bounds origin of 150 moves the content up by that much: the row at 200 appears 50 below the
  // scroller's top, at 100 + 50 = 150 in the window.
  scroller->setBounds(QRectF(0, 150, 375, 300));
  EXPECT_EQ(test::rectInWindow(row), QRectF(0, 150, 375, 50));
  EXPECT_EQ(ui.viewAt({10, 160}), row);
  // The content point at the bounds origin always sits on the scroller's top left corner.
  EXPECT_EQ(scroller->convertPointTo(QPointF(0, 150), nullptr), QPointF(0, 100));
}

}  // namespace
}  // namespace ovra::platform
