// What is drawn and what is hit while views animate: rendering shows the in-between state,
// hit testing and conversions use the end state, layout inside a block animates with it, and
// the frame timer moves the drawn items about 60 times a second.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>
#include <memory>
#include <set>

#include "platform/foundation/ManualMainQueue.h"
#include "platform/ui/QtMainQueue.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewAnimator.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

using namespace std::chrono_literals;

// Keeps its child as wide as itself, 10 points in.
class InsetParent : public View {
 public:
  using View::View;
  View* child = addSubview(std::make_unique<View>());
  void layoutSubviews() override {
    child->setFrame(QRectF(10, 10, bounds().width() - 20, bounds().height() - 20));
  }
};

TEST(AnimatedPresentationTest, RenderMidAnimationShowsTheInterpolatedPosition) {
  test::UiTestDriver ui(QSizeF(300, 100));
  ui.root().setBackgroundColor(Qt::white);
  auto* square = ui.root().addSubview(std::make_unique<View>(QRectF(0, 25, 50, 50)));
  square->setBackgroundColor(Qt::red);
  ui.drain();
  View::animate(1s, 0s, kViewAnimationOptionCurveLinear,
                [&] { square->setFrame(QRectF(200, 25, 50, 50)); });
  ui.advance(500ms);
  QImage half = ui.render(nullptr, 1);
  EXPECT_EQ(half.pixelColor(125, 50), QColor(Qt::red));    // the square now spans x 100..150
  EXPECT_EQ(half.pixelColor(25, 50), QColor(Qt::white));   // left its start
  EXPECT_EQ(half.pixelColor(225, 50), QColor(Qt::white));  // not at its end yet
  ui.advance(500ms);
  EXPECT_EQ(ui.render(nullptr, 1).pixelColor(225, 50), QColor(Qt::red));
}

TEST(AnimatedPresentationTest, HitTestingUsesTheEndStateAndSkipsViewsThatRefuseTouches) {
  struct Case {
    unsigned options;
    bool hitWhileMoving;
  };
  const Case cases[] = {
      {kViewAnimationOptionNone, false},
      {kViewAnimationOptionAllowUserInteraction, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    test::UiTestDriver ui(QSizeF(400, 200));
    auto* below = ui.root().addSubview(std::make_unique<View>(QRectF(0, 0, 400, 200)));
    auto* mover = ui.root().addSubview(std::make_unique<View>(QRectF(0, 0, 50, 50)));
    ui.drain();
    View::animate(1s, 0s, c.options, [&] { mover->setFrame(QRectF(300, 100, 50, 50)); });
    ui.advance(500ms);
    // Drawn half-way, but touches go by where it will be.
    EXPECT_EQ(ui.viewAt({325, 125}), c.hitWhileMoving ? mover : below);
    EXPECT_EQ(ui.viewAt({10, 10}), below);
    EXPECT_EQ(mover->convertPointTo(QPointF(0, 0), nullptr), QPointF(300, 100));
    ui.advance(500ms);
    EXPECT_EQ(ui.viewAt({325, 125}), mover);
  }
}

TEST(AnimatedPresentationTest, LayoutRunInsideTheBlockAnimatesTheFramesItSets) {
  struct Case {
    bool layoutInBlock;
    double childWidthAtHalf;
  };
  // The parent grows from 100 to 300 points wide; its child follows in layoutSubviews.
  const Case cases[] = {{true, 180}, {false, 280}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layoutInBlock);
    test::UiTestDriver ui;
    auto* parent = ui.root().addSubview(std::make_unique<InsetParent>(QRectF(0, 0, 100, 100)));
    ui.drain();
    View::animate(1s, 0s, kViewAnimationOptionCurveLinear, [&] {
      parent->setFrame(QRectF(0, 0, 300, 100));
      if (c.layoutInBlock) parent->layoutIfNeeded();
    });
    ui.drain();  // the posted layout pass, outside the block
    EXPECT_EQ(parent->child->frame(), QRectF(10, 10, 280, 80));
    ui.advance(500ms);
    EXPECT_DOUBLE_EQ(parent->presentationBounds().width(), 200);
    EXPECT_DOUBLE_EQ(parent->child->presentationBounds().width(), c.childWidthAtHalf);
  }
}

TEST(AnimatedPresentationTest, FramesComeAboutSixtyTimesASecondOnlyWhileAnimating) {
  test::UiTestDriver ui;
  auto* box = ui.root().addSubview(std::make_unique<View>(QRectF(0, 0, 10, 10)));
  ui.drain();
  EXPECT_FALSE(ViewAnimator::shared().isFrameScheduled());
  EXPECT_EQ(ui.queue().pendingTimers(), 0u);

  View::animate(1s, 0s, kViewAnimationOptionCurveLinear, [&] { box->setCenter({1005, 5}); });
  std::set<double> shown;
  for (int i = 0; i < 100; ++i) {
    ui.advance(10ms);
    shown.insert(box->pos().x());  // the drawn item, never refreshed by the test
  }
  EXPECT_GE(shown.size(), 58u);
  EXPECT_LE(shown.size(), 62u);
  EXPECT_EQ(box->pos(), QPointF(1005, 5));
  EXPECT_FALSE(ViewAnimator::shared().isFrameScheduled());
  EXPECT_EQ(ui.queue().pendingTimers(), 0u);
}

TEST(AnimatedPresentationTest, OnTheQtEventLoopAnAnimationRunsToItsEndInRealTime) {
  test::UiTestDriver::ensureApplication();
  QtMainQueue queue;
  ScopedMainQueue use(queue);
  ViewAnimator::shared().resetForTesting();
  View box(QRectF(0, 0, 10, 10));
  std::vector<bool> calls;
  // Long enough that a busy machine still draws frames between the first and the last.
  View::animate(
      400ms,
      [&] {
        box.setCenter({105, 5});
      },
      [&](bool finished) { calls.push_back(finished); });
  std::set<double> shown;
  QElapsedTimer clock;
  clock.start();
  while (calls.empty() && clock.elapsed() < 60000) {  // only a hang gets near this
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    shown.insert(box.pos().x());
  }
  EXPECT_EQ(calls, std::vector<bool>{true});
  EXPECT_GE(shown.size(), 2u);  // in-between frames were drawn
  EXPECT_EQ(box.pos(), QPointF(105, 5));
  EXPECT_FALSE(ViewAnimator::shared().isFrameScheduled());
}

}  // namespace
}  // namespace ovra::platform
