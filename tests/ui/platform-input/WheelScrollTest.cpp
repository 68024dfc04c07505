/*
 * Turns wheel events over a 375 by 600 scroll view with 2000 of content into offset changes, and
 * checks how far it moves, where it stops and which of two nested views takes the event. The
 * driver's wheel call returns whether anything moved, and the tests rely on that result as much as
 * on the offset. The last test goes round that call and sends a QWheelEvent to the host's
 * viewport. The fixture builds the view anew for each test, so the offset starts at the top.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsView>
#include <QStyleHints>
#include <QWheelEvent>
#include <vector>

#include "platform/ui/ScrollView.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

using namespace std::chrono_literals;

class Offsets : public ScrollViewDelegate {
 public:
  void scrollViewDidScroll(ScrollView& s) override { seen.push_back(s.contentOffset()); }
  std::vector<QPointF> seen;
};

class WheelScrollTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scroll = ui.root().addSubview(std::make_unique<ScrollView>(QRectF(0, 0, 375, 600)));
    scroll->setContentSize({375, 2000});
    scroll->setDelegate(&offsets);
  }
  // The move expected of one notch, 120 angle units. It is worked out at run time because the
  // lines per notch come from the system's settings.
  double notch() const {
    return QGuiApplication::styleHints()->wheelScrollLines() * ScrollView::kWheelLineHeight;
  }
  // Declared before ui and so destroyed after it: the scroll view keeps this delegate to the end.
  Offsets offsets;
  test::UiTestDriver ui;
  ScrollView* scroll = nullptr;
};

TEST_F(WheelScrollTest, DeltasMoveTheContentWithTheWheel) {
  struct Case {
    const char* name;
    QPoint angle;
    QPointF pixels;
    double expectedMove;  // offset change, points
  };
  const double n = notch();
  const Case cases[] = {
      {"one notch towards the user", {0, -120}, {}, n},
      {"one notch away", {0, 120}, {}, -n},
      {"a fine wheel's eighth of a notch", {0, -15}, {}, n / 8},
      {"trackpad pixels as they come", {}, {0, -37.5}, 37.5},
      {"pixels win over the angle", {0, -120}, {0, -10}, 10},
  };
  for (const Case& c : cases) {
    // The range is 0 to 2000 - 600 = 1400, so 500 leaves room both ways.
    scroll->setContentOffset({0, 500});
    ASSERT_TRUE(ui.wheel({100, 300}, c.angle, c.pixels)) << c.name;
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y(), 500 + c.expectedMove) << c.name;
  }
}

TEST_F(WheelScrollTest, TheContentBoundsItWithoutBounce) {
  // 100 short of the end at 1400, which the notches below must reach and not pass.
  scroll->setContentOffset({0, 1300});
  offsets.seen.clear();
  for (int i = 0; i < 20; ++i) ui.wheel({100, 300}, {0, -120});
  EXPECT_EQ(scroll->contentOffset(), scroll->maximumContentOffset());
  // Looks at each offset reported on the way, since an overshoot taken back before the loop ends
  // would not show in the final one.
  for (const QPointF& o : offsets.seen) EXPECT_LE(o.y(), scroll->maximumContentOffset().y());
  EXPECT_FALSE(ui.wheel({100, 300}, {0, -120})) << "at the edge it moves nothing";
  ui.advance(1s);
  EXPECT_EQ(scroll->contentOffset(), scroll->maximumContentOffset()) << "no spring back";

  scroll->setContentOffset({0, 0});
  EXPECT_FALSE(ui.wheel({100, 300}, {0, 120}));
  EXPECT_EQ(scroll->contentOffset(), QPointF(0, 0));
  EXPECT_FALSE(ui.wheel({100, 300}, {120, 0})) << "no horizontal content";
}

TEST_F(WheelScrollTest, TheInnermostViewThatCanMoveTakesIt) {
  // A horizontal pager inside the vertical scroll view.
  auto* pager = scroll->addSubview(std::make_unique<ScrollView>(QRectF(0, 100, 375, 200)));
  pager->setContentSize({1125, 200});
  ASSERT_TRUE(ui.wheel({100, 200}, {-120, 0}));
  EXPECT_GT(pager->contentOffset().x(), 0);
  ASSERT_TRUE(ui.wheel({100, 200}, {0, -120})) << "vertical goes on to the outer view";
  EXPECT_GT(scroll->contentOffset().y(), 0);
  // At 1125 - 375 = 750 the pager has no way left, and the outer view's content is no wider than
  // its frame.
  pager->setContentOffset(pager->maximumContentOffset());
  const QPointF before = scroll->contentOffset();
  EXPECT_FALSE(ui.wheel({100, 150}, {-120, 0})) << "the pager at its edge, nobody else moves";
  EXPECT_EQ(scroll->contentOffset(), before);
  scroll->setScrollEnabled(false);
  EXPECT_FALSE(ui.wheel({100, 400}, {0, -120}));
}

TEST_F(WheelScrollTest, TheWheelStopsAFling) {
  ui.drag({100, 500}, {100, 200}, 5, 10ms);
  // Without a running fling the checks below would prove nothing.
  ASSERT_TRUE(scroll->isDecelerating());
  ui.wheel({100, 300}, {0, 120});
  EXPECT_FALSE(scroll->isDecelerating());
  const QPointF stopped = scroll->contentOffset();
  // A fling that was merely paused would move the offset again in this second.
  ui.advance(1s);
  EXPECT_EQ(scroll->contentOffset(), stopped);
}

TEST_F(WheelScrollTest, HostViewSendsBothAxes) {
  QGraphicsView* host = ui.showHost();
  // Carries a pixel delta of -12 and an angle delta of -120; a move of exactly 12 shows that the
  // pixels arrived and won.
  QWheelEvent e(QPointF(100, 300), host->mapToGlobal(QPointF(100, 300)), QPoint(0, -12),
                QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(host->viewport(), &e);
  EXPECT_DOUBLE_EQ(scroll->contentOffset().y(), 12);
}

}  // namespace
}  // namespace ovra::platform
