// The crop grid on the offscreen driver: handle drags through real touches resize the
// rectangle within the maximum rectangle and down to the 60-point minimum, edges move one
// side and corners two, a second handle is ignored mid-drag, the dimming fades in only for a
// new rectangle, and touches off the handles reach the view beneath.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "OvraClientKit/Chat/Tool/QivEditImage/AVFoundation/SmallVideo/View/QivGridLayer.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/AVFoundation/SmallVideo/View/QivGridMaskLayer.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/AVFoundation/SmallVideo/View/QivGridView.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/AVFoundation/SmallVideo/View/QivGridViewDelegate.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/AVFoundation/SmallVideo/View/QivResizeControl.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;

// Keeps the grid's callbacks as words in the order they arrive, so a test can check the sequence
// of a drag and not just that each callback came.
class Recorder : public QivGridViewDelegate {
 public:
  void gridViewDidBeginResizing(QivGridView&) override { calls.push_back("begin"); }
  void gridViewDidResizing(QivGridView&) override { calls.push_back("step"); }
  void gridViewDidEndResizing(QivGridView&) override { calls.push_back("end"); }
  std::vector<std::string> calls;
};

class CropGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // This view is added first and so lies under the grid with the same bounds. A touch the grid
    // declines lands here, which makes declined touches visible to the tests.
    below = ui.root().addSubview(std::make_unique<platform::View>(ui.root().bounds()));
    grid = ui.root().addSubview(std::make_unique<QivGridView>(ui.root().bounds()));
    grid->setDelegate(&recorder);
    // The limits are left 39, top 36, right 336 and bottom 657. From the start rectangle that
    // leaves room for 30 points to either side, 100 up and 121 down.
    grid->setMaxGridRect(QRectF(39, 36, 297, 621));
    grid->setGridRect(kStart);
    ui.layout();
    // A new rectangle starts a fade of the dimming. Letting a second pass means each test begins
    // with the grid at rest.
    ui.advance(1s);
  }
  static QPointF centre(platform::View* v) { return test::centreInWindow(v); }
  // Drags handle so that its rounded translation is t: the pan begins after 10 points of
  // travel and counts that first stretch twice, so the finger moves t less that stretch.
  void dragHandle(QivResizeControl* handle, QPointF t, bool lift = true) {
    const QPointF from = centre(handle);
    // The first stretch runs along the longer axis, horizontally on a tie. For a translation of
    // -40, 0 the finger goes to -10 and then to -30, and the pan counts -10 and -30 as -40. For
    // 20, 30 it goes to 0, 10 and ends at 20, 20.
    const QPointF first = std::abs(t.x()) >= std::abs(t.y()) ? QPointF(t.x() < 0 ? -10 : 10, 0)
                                                             : QPointF(0, t.y() < 0 ? -10 : 10);
    ui.touchDown(from);
    ui.touchMove(from + first);
    ui.touchMove(from + t - first);
    EXPECT_EQ(handle->translation(), t);
    // With lift false the finger stays down so that the state in mid-drag can be checked; the
    // caller must then lift it.
    if (lift) ui.touchUp(from + t - first);
  }

  static constexpr QRectF kStart{69, 136, 237, 400};
  test::UiTestDriver ui;
  platform::View* below = nullptr;
  QivGridView* grid = nullptr;
  Recorder recorder;
};

TEST_F(CropGridTest, DragsAreClampedToTheMaximumAndTheMinimumSize) {
  struct Case {
    const char* name;
    // A pointer to the getter, not to the control, so the table names a handle and the loop asks
    // the grid for it.
    QivResizeControl* (QivGridView::*handle)() const;
    QPointF t;
    QRectF start;
    QRectF result;
  };
  const QRectF s = kStart;
  // The half point puts the width on either side of the minimum: 237.5 less 178 is 59.5 and is
  // raised to 60, while less 177 is 60.5 and stays. The limit is a floor, not a rounding to whole
  // points.
  const QRectF half(69, 136, 237.5, 400);
  // The side opposite the handle stays fixed, and limits are applied to the moving side. The right
  // side is at 306, so a left edge dragged far right stops at 306 - 60 = 246, and one dragged far
  // left stops at 39 with a width of 267. Corners do this for each axis on its own: the top-right
  // one ends with width 336 - 69 = 267 and height 536 - 36 = 500.
  const Case cases[] = {
      {"right edge far right stops at the maximum",
       &QivGridView::rightEdgeView,
       {200, 0},
       s,
       {69, 136, 267, 400}},
      {"left edge far left keeps the right side",
       &QivGridView::leftEdgeView,
       {-200, 0},
       s,
       {39, 136, 267, 400}},
      {"left edge past the right side",
       &QivGridView::leftEdgeView,
       {300, 0},
       s,
       {246, 136, 60, 400}},
      {"right edge past the left side",
       &QivGridView::rightEdgeView,
       {-300, 0},
       s,
       {69, 136, 60, 400}},
      {"a width of 59.5 becomes 60",
       &QivGridView::rightEdgeView,
       {-178, 0},
       half,
       {69, 136, 60, 400}},
      {"a width of 60.5 stays", &QivGridView::rightEdgeView, {-177, 0}, half, {69, 136, 60.5, 400}},
      {"top edge far up", &QivGridView::topEdgeView, {0, -300}, s, {69, 36, 237, 500}},
      {"bottom edge far down", &QivGridView::bottomEdgeView, {0, 400}, s, {69, 136, 237, 521}},
      {"top edge past the bottom keeps the bottom",
       &QivGridView::topEdgeView,
       {0, 500},
       s,
       {69, 476, 237, 60}},
      {"an edge ignores the other direction",
       &QivGridView::topEdgeView,
       {50, 40},
       s,
       {69, 176, 237, 360}},
      {"a corner moves two sides",
       &QivGridView::bottomRightCornerView,
       {-20, -30},
       s,
       {69, 136, 217, 370}},
      {"the opposite corner", &QivGridView::topLeftCornerView, {20, 30}, s, {89, 166, 217, 370}},
      {"top-right corner past both limits",
       &QivGridView::topRightCornerView,
       {100, -200},
       s,
       {69, 36, 267, 500}},
      {"bottom-left corner collapsed",
       &QivGridView::bottomLeftCornerView,
       {400, -500},
       s,
       {246, 136, 60, 60}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from its own rectangle, since the one before has left the grid resized. The
    // layout pass puts the handles on it before dragHandle reads their centres.
    grid->setGridRect(c.start);
    ui.layout();
    ui.advance(1s);
    dragHandle((grid->*c.handle)(), c.t);
    EXPECT_EQ(grid->gridRect(), c.result);
    ui.advance(1s);
  }
}

TEST_F(CropGridTest, ADragReportsItsStepsHidesTheDimmingAndIgnoresASecondHandle) {
  dragHandle(grid->rightEdgeView(), {-40, 0}, false);
  EXPECT_TRUE(grid->dragging());
  EXPECT_FALSE(grid->showMaskLayer());
  // With interaction off the grid takes no new touches, while the finger already on the handle
  // keeps its drag. This is what shuts out a second handle.
  EXPECT_FALSE(grid->isUserInteractionEnabled());
  // The grid follows without animating and without the dimming following.
  EXPECT_EQ(grid->gridLayer()->gridRect(), QRectF(69, 136, 197, 400));
  EXPECT_FALSE(grid->gridLayer()->isAnimating());
  // The mask rectangle is the part left clear, so one as large as the layer means nothing is
  // dimmed.
  EXPECT_EQ(grid->gridMaskLayer()->maskRect(), grid->gridMaskLayer()->bounds());

  // A second finger on the left edge goes past the grid and moves nothing.
  const QPointF left = centre(grid->leftEdgeView());
  EXPECT_EQ(ui.viewAt(left), below);
  ui.touchDown(left, 2);
  ui.touchMove(left + QPointF(30, 0), 2);
  ui.touchMove(left + QPointF(60, 0), 2);
  ui.touchUp(left + QPointF(60, 0), 2);
  EXPECT_EQ(grid->gridRect(), QRectF(69, 136, 197, 400));
  EXPECT_EQ(grid->leftEdgeView()->translation(), QPointF());

  // The lift is not at the point of the last move, yet the width stays 197: only moves resize the
  // grid, and lifting just ends the drag.
  ui.touchUp(centre(grid->rightEdgeView()));
  EXPECT_FALSE(grid->dragging());
  EXPECT_TRUE(grid->showMaskLayer());
  EXPECT_TRUE(grid->isUserInteractionEnabled());
  EXPECT_TRUE(grid->leftEdgeView()->isUserInteractionEnabled());
  EXPECT_EQ(grid->gridMaskLayer()->maskRect(), QRectF(69, 136, 197, 400));
  // The number of steps is left open, so only the order is checked. The size is asserted first
  // because the lines below index into the list.
  ASSERT_GE(recorder.calls.size(), 3u);
  EXPECT_EQ(recorder.calls.front(), "begin");
  EXPECT_EQ(recorder.calls[1], "step");
  EXPECT_EQ(recorder.calls.back(), "end");
}

TEST_F(CropGridTest, HandlesSitOnTheRectangleAndTouchesElsewhereReachTheViewBeneath) {
  const QRectF g = kStart;
  // Corners are 16-point squares centred on the rectangle's corners, hence 69 - 8 = 61 and 136 - 8
  // = 128. Edges fill the gaps between them: the top one runs from 61 + 16 = 77 to 298, a width of
  // 221, so handles touch but do not overlap.
  EXPECT_EQ(grid->topLeftCornerView()->frame(), QRectF(61, 128, 16, 16));
  EXPECT_EQ(grid->bottomRightCornerView()->frame(), QRectF(298, 528, 16, 16));
  EXPECT_EQ(grid->topEdgeView()->frame(), QRectF(77, 128, 221, 16));
  EXPECT_EQ(grid->rightEdgeView()->frame(), QRectF(298, 144, 16, 384));
  EXPECT_EQ(ui.viewAt(g.center()), below);
  EXPECT_EQ(ui.viewAt(QPointF(10, 10)), below);
  EXPECT_EQ(ui.viewAt(g.topLeft()), grid->topLeftCornerView());
  EXPECT_EQ(ui.viewAt(QPointF(g.right(), g.center().y())), grid->rightEdgeView());
  // A tap on a corner that never became a drag leaves the other handles working.
  ui.tap(g.topLeft());
  ui.advance(1s);
  EXPECT_EQ(ui.viewAt(QPointF(g.right(), g.center().y())), grid->rightEdgeView());
  dragHandle(grid->rightEdgeView(), {-40, 0});
  EXPECT_EQ(grid->gridRect(), QRectF(69, 136, 197, 400));
  // The drag above left a narrower rectangle, so the start is restored and laid out before the
  // corner is probed again.
  grid->setGridRect(g);
  ui.layout();
  // While the photo moves, the grid takes nothing at all.
  grid->setShowMaskLayer(false);
  EXPECT_EQ(ui.viewAt(g.topLeft()), below);
  grid->setShowMaskLayer(true);
  EXPECT_EQ(ui.viewAt(g.topLeft()), grid->topLeftCornerView());
}

TEST_F(CropGridTest, OnlyANewRectangleFadesTheDimmingIn) {
  // Setting the rectangle it already has is no change and starts no fade, so repeated calls do not
  // make the dimming flicker.
  grid->setGridRect(kStart);
  EXPECT_FALSE(grid->gridMaskLayer()->isAnimating());
  grid->setGridRect(QRectF(50, 100, 200, 200));
  EXPECT_TRUE(grid->gridMaskLayer()->isAnimating());
  EXPECT_LT(grid->gridMaskLayer()->presentationAlpha(), 0.1);
  // The clear area jumps to the new rectangle at once; only the opacity is animated.
  EXPECT_EQ(grid->gridMaskLayer()->maskRect(), QRectF(50, 100, 200, 200));
  ui.advance(125ms);
  EXPECT_GT(grid->gridMaskLayer()->presentationAlpha(), 0.2);
  // Together with the step before, 325 milliseconds have passed, by which time the fade must have
  // ended at full opacity.
  ui.advance(200ms);
  EXPECT_FALSE(grid->gridMaskLayer()->isAnimating());
  EXPECT_EQ(grid->gridMaskLayer()->presentationAlpha(), 1);
}

TEST(CropGridStartTest, BeforeARectangleIsSetAllIsDimmedAndAGridDrawnTwentyPointsIn) {
  // This test has its own driver because the fixture's set-up already gives the grid a rectangle,
  // and the state before that is what counts here.
  test::UiTestDriver ui;
  auto* grid = ui.root().addSubview(std::make_unique<QivGridView>(QRectF(0, 0, 300, 400)));
  EXPECT_EQ(grid->gridRect(), QRectF());
  // Until one is set, the maximum is the bounds less 20 points on each side: 300 - 40 = 260 and
  // 400 - 40 = 360. The drawn grid uses it too, although gridRect itself is still empty.
  EXPECT_EQ(grid->maxGridRect(), QRectF(20, 20, 260, 360));
  EXPECT_EQ(grid->minGridSize(), QSizeF(60, 60));
  EXPECT_EQ(grid->gridLayer()->gridRect(), QRectF(20, 20, 260, 360));
  EXPECT_TRUE(grid->showMaskLayer());
  // An empty clear area means the whole view is dimmed.
  EXPECT_EQ(grid->gridMaskLayer()->maskRect(), QRectF());
  ui.layout();
  ui.advance(1s);
  // Rendered at two pixels a point, so pixel 300, 400 is the view's centre at 150, 200. An alpha
  // of 153 out of 255 is a dimming of 0.6.
  const QImage shot = ui.render(nullptr, 2);
  // Dimmed black over nothing, the grid's light lines 20 points in.
  EXPECT_EQ(shot.pixelColor(300, 400).alpha(), 153);
  // The left line is 20 points in, at pixel 40. The scan takes four pixels to either side and
  // keeps the brightest, so the test does not depend on the exact pixels the line covers.
  int brightest = 0;
  for (int x = 36; x <= 44; ++x) brightest = std::max(brightest, shot.pixelColor(x, 400).red());
  EXPECT_GT(brightest, 180);
}

}  // namespace
}  // namespace ovra
