/*
 * Checks when a scroll view's indicators appear, where they sit and how they go away. A drag, the
 * wheel or an explicit flash shows them; after a hold they fade and are removed from the view.
 * Time moves only through ui.advance, so the hold and the fade can be stepped through exactly.
 */
#include <gtest/gtest.h>

#include "platform/ui/ScrollView.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

using namespace std::chrono_literals;

// The content is four times as high as the 600-point view and exactly as wide, so by default there
// is something to scroll vertically and nothing horizontally.
class ScrollIndicatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scroll = ui.root().addSubview(std::make_unique<ScrollView>(QRectF(0, 0, 375, 600)));
    scroll->setContentSize({375, 2400});
  }
  // The vertical bar in the scroll view's visible bounds.
  QRectF bar() const {
    // The indicator is a subview and so lies in content coordinates; taking off the offset gives
    // its place on screen. Without an indicator the result is an empty rectangle.
    View* v = scroll->verticalScrollIndicator();
    return v ? v->frame().translated(-scroll->contentOffset()) : QRectF();
  }
  test::UiTestDriver ui;
  ScrollView* scroll = nullptr;
};

TEST_F(ScrollIndicatorTest, ShowsWhileTheVisitorScrollsThenFadesAndGoes) {
  ui.drag({100, 500}, {100, 300}, 10, 16ms, /*lift=*/false);
  ASSERT_NE(scroll->verticalScrollIndicator(), nullptr);
  EXPECT_EQ(scroll->horizontalScrollIndicator(), nullptr) << "no horizontal content";
  const QRectF b = bar();
  EXPECT_GT(b.left(), 365);
  EXPECT_LE(b.right(), 375);
  // The track is 600 less 3 points at each end, and a quarter of the content is visible: 594 * 600
  // / 2400 = 148.5.
  EXPECT_NEAR(b.height(), (600 - 6) * 600.0 / 2400, 1) << "the visible share of the content";
  EXPECT_GT(b.top(), 3) << "moved down with the offset";

  ui.advance(2s);  // a finger resting on the content keeps it
  ASSERT_NE(scroll->verticalScrollIndicator(), nullptr);
  EXPECT_DOUBLE_EQ(scroll->verticalScrollIndicator()->alpha(), 1);
  ui.touchUp({100, 300});
  // The hold counts from the lift, not from the last movement: the two seconds of resting have not
  // used it up, and the bar is still there at its end.
  ui.advance(ScrollView::kIndicatorHold);
  ASSERT_NE(scroll->verticalScrollIndicator(), nullptr);
  ui.advance(ScrollView::kIndicatorFade / 2);
  ASSERT_NE(scroll->verticalScrollIndicator(), nullptr);
  EXPECT_LT(scroll->verticalScrollIndicator()->alpha(), 1);
  EXPECT_GT(scroll->verticalScrollIndicator()->alpha(), 0);
  // Half of the fade was already over, so a full one more goes past its end.
  ui.advance(ScrollView::kIndicatorFade);
  EXPECT_EQ(scroll->verticalScrollIndicator(), nullptr);
  EXPECT_EQ(scroll->subviews().size(), 0u) << "nothing left behind";
}

TEST_F(ScrollIndicatorTest, WheelShowsItAndOffsetsFromCodeDoNot) {
  // Neither a jump nor an animated move from code may bring up the bar; the wheel below does,
  // without any finger down.
  scroll->setContentOffset({0, 300});
  scroll->setContentOffset({0, 900}, /*animated=*/true);
  ui.advance(1s);
  EXPECT_EQ(scroll->verticalScrollIndicator(), nullptr);
  ui.wheel({100, 300}, {0, -120});
  ASSERT_NE(scroll->verticalScrollIndicator(), nullptr);
  ui.advance(ScrollView::kIndicatorHold + ScrollView::kIndicatorFade + 20ms);
  EXPECT_EQ(scroll->verticalScrollIndicator(), nullptr);
}

TEST_F(ScrollIndicatorTest, NoneWhereTheContentFitsOrTheyAreOff) {
  scroll->setContentSize({375, 500});
  // Lets the view be dragged although 500 points of content fit into 600, so the missing bar is
  // not just the result of a drag that did nothing.
  scroll->setAlwaysBounceVertical(true);
  ui.drag({100, 300}, {100, 400}, 5, 16ms, false);
  EXPECT_EQ(scroll->verticalScrollIndicator(), nullptr);
  ui.touchUp({100, 400});
  ui.advance(1s);
  scroll->setContentSize({1200, 2400});
  scroll->setShowsVerticalScrollIndicator(false);
  scroll->flashScrollIndicators();
  EXPECT_EQ(scroll->verticalScrollIndicator(), nullptr);
  ASSERT_NE(scroll->horizontalScrollIndicator(), nullptr);
  // The frame is in content coordinates, which match the visible ones while the offset is zero.
  // The width is 369 * 375 / 1200, about 115.
  const QRectF h = scroll->horizontalScrollIndicator()->frame();
  EXPECT_GT(h.top(), 590);
  EXPECT_NEAR(h.width(), (375 - 6) * 375.0 / 1200, 1);
}

TEST_F(ScrollIndicatorTest, StaysAboveContentAddedWhileShownAndTakesNoTouches) {
  scroll->flashScrollIndicators();
  auto* late = scroll->addSubview(std::make_unique<View>(QRectF(0, 0, 375, 600)));
  EXPECT_EQ(scroll->subviews().back(), scroll->verticalScrollIndicator());
  // The late view fills the visible bounds beneath the bar, so a touch on the bar's centre has to
  // pass through to it.
  EXPECT_EQ(ui.viewAt(bar().center()), late);
}

TEST_F(ScrollIndicatorTest, SqueezedWhilePulledPastAnEdge) {
  // Pulling down from the top takes the offset below zero. The bar gets shorter than its usual
  // 148.5 points and keeps its 3-point margin instead of moving out past the edge.
  ui.drag({100, 200}, {100, 500}, 10, 16ms, false);
  ASSERT_LT(scroll->contentOffset().y(), 0);
  EXPECT_LT(bar().height(), (600 - 6) * 600.0 / 2400);
  EXPECT_GE(bar().top(), 3);
  ui.touchUp({100, 500});
}

}  // namespace
}  // namespace ovra::platform
