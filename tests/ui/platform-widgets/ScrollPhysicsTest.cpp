/*
 * Drives a scroll view with simulated fingers and checks where its offset or zoom comes to rest
 * and which delegate calls it makes on the way. The fixture gives each test a fresh view and a
 * recorder that logs those calls by name. Motion after release runs on the driver's virtual clock,
 * so a test calls advance() to let a fling, bounce or zoom settle before it reads the resting
 * value.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/ScrollView.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

using namespace std::chrono_literals;

// Phase changes go into one list by name, so a test can compare their order as a whole. Offset
// changes are only counted, which keeps per-step entries out of that list.
class Recorder : public ScrollViewDelegate {
 public:
  void scrollViewWillBeginDragging(ScrollView&) override { calls.push_back("willBeginDragging"); }
  void scrollViewWillEndDragging(ScrollView&, QPointF, QPointF&) override {
    calls.push_back("willEndDragging");
  }
  void scrollViewDidEndDragging(ScrollView&, bool decelerate) override {
    calls.push_back(decelerate ? "didEndDragging(decelerate)" : "didEndDragging");
  }
  void scrollViewWillBeginDecelerating(ScrollView&) override {
    calls.push_back("willBeginDecelerating");
  }
  void scrollViewDidEndDecelerating(ScrollView&) override { calls.push_back("didEndDecelerating"); }
  void scrollViewDidScroll(ScrollView&) override { ++scrolls; }
  View* viewForZoomingInScrollView(ScrollView&) override { return zoomed; }
  void scrollViewWillBeginZooming(ScrollView&, View*) override { calls.push_back("willZoom"); }
  void scrollViewDidEndZooming(ScrollView&, View*, double scale) override {
    calls.push_back("didEndZooming");
    endScale = scale;
  }
  std::vector<std::string> calls;
  int scrolls = 0;
  // The zoom tests set this before they pinch; while it is null the delegate offers no view to
  // zoom.
  View* zoomed = nullptr;
  double endScale = 0;
};

class ScrollPhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scroll = ui.root().addSubview(std::make_unique<ScrollView>(QRectF(0, 100, 300, 400)));
    // The view is 300 by 400, so this leaves 3600 points of vertical travel and none sideways.
    scroll->setContentSize({300, 4000});
    scroll->setDelegate(&recorder);
  }
  Recorder recorder;  // outlives the driver's views
  test::UiTestDriver ui;
  ScrollView* scroll = nullptr;
};

TEST_F(ScrollPhysicsTest, FlingDeceleratesInVirtualTimeAndReportsInOrder) {
  // 200 points in five 10ms steps is quick enough that the view is still moving when the finger
  // lifts.
  ui.drag({150, 450}, {150, 250}, 5, 10ms);
  EXPECT_TRUE(scroll->isDecelerating());
  const double released = scroll->contentOffset().y();
  EXPECT_GT(released, 0);
  ui.advance(200ms);
  const double midway = scroll->contentOffset().y();
  EXPECT_GT(midway, released);
  ui.advance(10s);
  EXPECT_FALSE(scroll->isDecelerating());
  EXPECT_GT(scroll->contentOffset().y(), midway);
  EXPECT_LE(scroll->contentOffset().y(), scroll->maximumContentOffset().y());
  const std::vector<std::string> expected = {"willBeginDragging", "willEndDragging",
                                             "didEndDragging(decelerate)", "willBeginDecelerating",
                                             "didEndDecelerating"};
  // Comparing the whole list makes an extra, repeated or missing call fail as well as a wrong
  // order.
  EXPECT_EQ(recorder.calls, expected);
}

TEST_F(ScrollPhysicsTest, PullPastTheTopBouncesBackToTheEdge) {
  // The finger goes down 200 points from offset 0, so an offset that followed it fully would reach
  // -200.
  ui.drag({150, 150}, {150, 350}, 10, 50ms);
  EXPECT_LT(scroll->contentOffset().y(), 0);
  EXPECT_GT(scroll->contentOffset().y(), -200);  // rubber band follows less than the finger
  ui.advance(3s);
  EXPECT_DOUBLE_EQ(scroll->contentOffset().y(), 0);
  EXPECT_FALSE(scroll->isDecelerating());
}

TEST_F(ScrollPhysicsTest, WithoutBounceTheOffsetStaysInRange) {
  scroll->setBounces(false);
  ui.drag({150, 150}, {150, 350}, 10, 50ms);
  // Read straight after the drag with no advance(), so an overshoot that later settled back would
  // still be caught.
  EXPECT_DOUBLE_EQ(scroll->contentOffset().y(), 0);
}

TEST_F(ScrollPhysicsTest, TouchStopsDeceleration) {
  ui.drag({150, 450}, {150, 250}, 5, 10ms);
  ui.advance(100ms);
  ui.touchDown({150, 300});
  // The finger stays down through the next second, so any speed left over from the fling would
  // show as a change from this value.
  const double stopped = scroll->contentOffset().y();
  ui.advance(1s);
  EXPECT_FALSE(scroll->isDecelerating());
  EXPECT_DOUBLE_EQ(scroll->contentOffset().y(), stopped);
  ui.touchUp({150, 300});
}

TEST_F(ScrollPhysicsTest, PagingLandsOnAPage) {
  // Three pages of 300 side by side, resting at 0, 300 and 600, with no vertical travel.
  scroll->setContentSize({900, 400});
  scroll->setPagingEnabled(true);
  struct Case {
    double toX;
    int steps;
    double page;
  };
  const Case cases[] = {
      {100, 20, 300},  // slow drag past half a page: next page
      {250, 20, 300},  // slow drag under half a page: stays
      {230, 3, 600},   // quick flick to the left: next page even under half
  };
  // The cases build on each other, each starting from the page the last one reached. The first
  // moves 180 from 0, past the half page of 150, and lands on 300. The second reaches about 330
  // and falls back to 300. The third moves only 50, but in 3 steps instead of 20, and goes on to
  // 600.
  for (const Case& c : cases) {
    ui.drag({280, 300}, {c.toX, 300}, c.steps, 16ms);
    ui.advance(1s);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().x(), c.page) << c.toX;
  }
}

TEST_F(ScrollPhysicsTest, ZoomIsClampedAndPinchZoomsTheView) {
  auto* image = scroll->addSubview(std::make_unique<View>(QRectF(0, 0, 300, 400)));
  recorder.zoomed = image;
  scroll->setContentSize({300, 400});
  scroll->setMinimumZoomScale(0.5);
  scroll->setMaximumZoomScale(2.0);
  scroll->setZoomScale(5);
  EXPECT_DOUBLE_EQ(scroll->zoomScale(), 2.0);
  EXPECT_EQ(scroll->contentSize(), QSizeF(600, 800));
  EXPECT_EQ(image->frame(), QRectF(0, 0, 600, 800));
  scroll->setZoomScale(1);
  // Drops whatever the direct zoom changes above logged, so that front() and back() below belong
  // to the pinch.
  recorder.calls.clear();
  // Spreading from 50 to 90 is a factor of 1.8, which from scale 1 stays under the maximum of 2.
  ui.pinch({150, 300}, 50, 90);
  EXPECT_GT(scroll->zoomScale(), 1.0);
  EXPECT_LE(scroll->zoomScale(), 2.0);
  EXPECT_EQ(scroll->contentSize(), image->frame().size());
  ASSERT_FALSE(recorder.calls.empty());
  EXPECT_EQ(recorder.calls.front(), "willZoom");
  EXPECT_EQ(recorder.calls.back(), "didEndZooming");
}

TEST_F(ScrollPhysicsTest, PinchBeyondTheMaximumSettlesBackOnTheClock) {
  auto* image = scroll->addSubview(std::make_unique<View>(QRectF(0, 0, 300, 400)));
  recorder.zoomed = image;
  scroll->setMaximumZoomScale(2.0);
  // A spread of 30 times goes far past the maximum, and the scale may exceed 2 until the clock
  // runs.
  ui.pinch({150, 300}, 20, 600);
  EXPECT_GT(scroll->zoomScale(), 2.0);
  ui.advance(1s);
  EXPECT_DOUBLE_EQ(scroll->zoomScale(), 2.0);
  // The scale handed to the delegate at the end is the settled one, not the overshoot.
  EXPECT_DOUBLE_EQ(recorder.endScale, 2.0);
}

}  // namespace
}  // namespace ovra::platform
