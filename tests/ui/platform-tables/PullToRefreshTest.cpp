/*
 * Drives a table's pull-down refresh header with simulated touches, wheel events and a clock that
 * the tests advance by hand. The fixture puts a 60-row table in a test window, attaches a header
 * and counts its value-changed events in refreshes. Tests then pull by finger or wheel, or call
 * the header directly, and read back its state, the event count and the table's scroll offset. An
 * offset of zero means the header is away; minus the header's height means it is held in view.
 * Animations need time advanced before the resting offset can be read.
 */
#include <gtest/gtest.h>

#include <QPointer>

#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Label.h"
#include "platform/ui/RefreshControl.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/platform-tables/HistoryRows.h"

namespace ovra::platform {
namespace {

using namespace std::chrono_literals;
using test::HistoryRows;

class PullToRefreshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table = ui.root().addSubview(std::make_unique<TableView>(QRectF(0, 0, 375, 812)));
    // One object serves as both data source and delegate. The table gets plain pointers to it, so
    // TearDown has to clear both.
    table->setDataSource(&rows);
    table->setDelegate(&rows);
    header = table->setRefreshControl(std::make_unique<RefreshControl>());
    header->addTarget(kControlEventValueChanged, [this](Control&) { ++refreshes; });
    ui.layout();
  }
  void TearDown() override {
    table->setDataSource(static_cast<TableViewDataSource*>(nullptr));
    table->setDelegate(static_cast<TableViewDelegate*>(nullptr));
  }
  // Pulls the content down by distance points of finger travel, then lifts after a rest.
  void pull(double distance) {
    // The finger stays down here. The 200 ms rest before the lift keeps the drag's own speed from
    // being part of the release.
    ui.drag({187, 200}, {187, 200 + distance}, 10, 16ms, /*lift=*/false);
    ui.advance(200ms);
    ui.touchUp({187, 200 + distance});
  }
  QRectF headerOnScreen() const { return test::rectInWindow(header); }
  // Declared before ui on purpose of lifetime: members are destroyed in reverse order, so the
  // views go while their rows still exist.
  HistoryRows rows{60};
  test::UiTestDriver ui;
  TableView* table = nullptr;
  RefreshControl* header = nullptr;
  int refreshes = 0;
};

TEST_F(PullToRefreshTest, APullPastTheTriggerRefreshesAShortOneDoesNot) {
  struct Case {
    double finger;
    bool refreshes;
  };
  // The short pull has to come first, because refreshes is never reset between cases: it reads 0
  // after 100 points and 1 after 200. The second case also leaves the header refreshing for the
  // checks below the loop.
  for (const Case c : {Case{100, false}, Case{200, true}}) {
    SCOPED_TRACE(c.finger);
    ui.drag({187, 200}, {187, 200 + c.finger}, 10, 16ms, /*lift=*/false);
    // Read before the lift, since Armed is the state of a pull that is far enough but not yet
    // released.
    EXPECT_EQ(header->refreshState(), c.refreshes ? RefreshState::Armed : RefreshState::Idle);
    ui.advance(200ms);
    ui.touchUp({187, 200 + c.finger});
    ui.advance(1s);
    EXPECT_EQ(refreshes, c.refreshes ? 1 : 0);
    EXPECT_EQ(header->isRefreshing(), c.refreshes);
    EXPECT_DOUBLE_EQ(table->contentOffset().y(), c.refreshes ? -RefreshControl::kHeight : 0);
  }
  EXPECT_EQ(headerOnScreen(), QRectF(0, 0, 375, RefreshControl::kHeight)) << "in sight";
  bool spinning = false;
  for (View* v : header->subviews()) {
    // Stays false when the header has no indicator at all, so the check below covers a missing
    // spinner as well as a still one.
    if (auto* spinner = dynamic_cast<ActivityIndicator*>(v)) spinning = spinner->isAnimating();
  }
  EXPECT_TRUE(spinning);
}

TEST_F(PullToRefreshTest, EndRefreshingPutsTheHeaderAway) {
  pull(200);
  ui.advance(1s);
  ASSERT_TRUE(header->isRefreshing());
  header->endRefreshing();
  // The state changes at once, while the offset needs the following second to scroll back.
  EXPECT_FALSE(header->isRefreshing());
  ui.advance(1s);
  EXPECT_DOUBLE_EQ(table->contentOffset().y(), 0);
  // The room made for the header must be gone too; otherwise the table could still come to rest
  // above its first row.
  EXPECT_DOUBLE_EQ(table->minimumContentOffset().y(), 0);
  pull(200);
  EXPECT_EQ(refreshes, 2) << "and it can be pulled again";
}

TEST_F(PullToRefreshTest, BeginRefreshingFromCodeShowsItWithoutTheEvent) {
  header->beginRefreshing();
  ui.advance(1s);
  EXPECT_TRUE(header->isRefreshing());
  // The event reports a user's pull. Code that starts a refresh itself gets no callback for it.
  EXPECT_EQ(refreshes, 0);
  EXPECT_DOUBLE_EQ(table->contentOffset().y(), -RefreshControl::kHeight);
  header->endRefreshing();
  ui.advance(1s);

  table->setContentOffset({0, 900});
  header->beginRefreshing();
  ui.advance(1s);
  EXPECT_DOUBLE_EQ(table->contentOffset().y(), 900) << "away from the top nothing moves";
}

TEST_F(PullToRefreshTest, EndingWhileTheHeaderStillScrollsInPutsItAway) {
  header->beginRefreshing();
  ui.advance(50ms);
  // Ends the refresh 50 ms into the scroll that reveals the header. That scroll must not finish
  // later and leave the offset at minus the header's height.
  header->endRefreshing();
  ui.advance(1s);
  EXPECT_DOUBLE_EQ(table->contentOffset().y(), 0);
}

TEST_F(PullToRefreshTest, TheWheelPushedOnPastTheTopRefreshes) {
  table->setContentOffset({0, 100});
  ui.wheel({187, 400}, {}, {0, 100});  // reaching the top is no pull
  EXPECT_EQ(table->contentOffset().y(), 0);
  // Counting starts at the top: this push makes 40 and the next 80. Had the 100 points that
  // scrolled to the top counted, this one would already make 140 and refresh too early.
  ui.wheel({187, 400}, {}, {0, 40});
  EXPECT_EQ(refreshes, 0);
  EXPECT_EQ(table->contentOffset().y(), 0) << "no bounce";
  ui.wheel({187, 400}, {}, {0, 40});  // pushed 80 > the trigger distance
  EXPECT_EQ(refreshes, 1);
  ui.advance(1s);
  EXPECT_DOUBLE_EQ(table->contentOffset().y(), -RefreshControl::kHeight);
  ui.wheel({187, 400}, {0, 120});
  EXPECT_EQ(refreshes, 1) << "not again while refreshing";
}

TEST_F(PullToRefreshTest, WheelPushesFarApartDoNotAddUp) {
  // The same two pushes of 40 refresh when they follow each other directly; the second between
  // them makes the later one start again from zero.
  ui.wheel({187, 400}, {}, {0, 40});
  ui.advance(1s);
  ui.wheel({187, 400}, {}, {0, 40});
  EXPECT_EQ(refreshes, 0);
}

TEST_F(PullToRefreshTest, OlderRowsArriveAndTheScreenStaysPut) {
  pull(200);
  ui.advance(1s);
  // Where the oldest row sits on screen while the header is still held open, taken before rows are
  // added.
  const double y =
      table->convertPointTo(table->rectForRowAtIndexPath({0, 0}).topLeft(), nullptr).y();
  // The argument is evaluated first, so the data source already holds the 20 new rows when the
  // table is told of them.
  table->insertRows(rows.prepend(20));
  header->endRefreshing();
  ui.advance(1s);
  // The former row 0 is now row 20. Its unchanged position shows that the offset took up both the
  // added rows and the header's removal.
  EXPECT_DOUBLE_EQ(
      table->convertPointTo(table->rectForRowAtIndexPath({0, 20}).topLeft(), nullptr).y(), y);
}

TEST_F(PullToRefreshTest, ANewHeaderReplacesTheOld) {
  pull(200);
  // A QPointer turns null when its object is destroyed, which shows that the table let go of the
  // replaced header. It is replaced in mid-refresh, so its inset must vanish as well.
  QPointer<RefreshControl> old(header);
  header = table->setRefreshControl(std::make_unique<RefreshControl>());
  ui.drain();
  EXPECT_TRUE(old.isNull());
  EXPECT_DOUBLE_EQ(table->adjustedContentInset().top, 0);
  ui.advance(1s);
  EXPECT_DOUBLE_EQ(table->contentOffset().y(), 0);
  table->setRefreshControl(nullptr);
  EXPECT_EQ(table->refreshControl(), nullptr);
}

TEST_F(PullToRefreshTest, TitlesFollowTheState) {
  // The titles say "pull down to refresh", "release to refresh now" and "refreshing". Setting one
  // for a state does not show it until the header enters that state.
  header->setTitle("下拉可以刷新", RefreshState::Idle);
  header->setTitle("松开立即刷新", RefreshState::Armed);
  header->setTitle("正在刷新…", RefreshState::Refreshing);
  EXPECT_EQ(header->title(RefreshState::Armed), "松开立即刷新");
  ui.drag({187, 200}, {187, 400}, 10, 16ms, false);
  EXPECT_NE(ui.dump(header).find("text=\"松开立即刷新\""), std::string::npos);
  ui.advance(200ms);
  ui.touchUp({187, 400});
  // No time passes after the lift, so the title has to change with the release itself and not
  // after the scroll back.
  EXPECT_NE(ui.dump(header).find("text=\"正在刷新…\""), std::string::npos);
}

TEST_F(PullToRefreshTest, Screenshot) {
  header->setTitle("下拉可以刷新", RefreshState::Idle);
  header->setTitle("松开立即刷新", RefreshState::Armed);
  header->setTitle("正在刷新…", RefreshState::Refreshing);
  table->setBackgroundColor(QColor(244, 244, 244));
  // Moves the table below the 88-point bar: 88 + 724 = 812, the same bottom edge as before. The
  // touches that follow start at y = 300, inside it.
  table->setFrame(QRectF(0, 88, 375, 724));
  auto* bar = ui.root().addSubview(std::make_unique<View>(QRectF(0, 0, 375, 88)));
  bar->setBackgroundColor(QColor(250, 250, 250));
  auto* title = bar->addSubview(std::make_unique<Label>(QRectF(0, 44, 375, 44)));
  title->setText("在线客服");
  title->setTextAlignment(TextAlignment::Center);
  ui.drag({187, 300}, {187, 480}, 10, 16ms, false);
  ui.advance(200ms);
  ui.touchUp({187, 480});
  ui.advance(120ms);  // on its way back to the header's height, indicator still shown
  ASSERT_TRUE(header->isRefreshing());
  ASSERT_TRUE(ui.saveScreenshot("platform", "pull-refresh"));
}

}  // namespace
}  // namespace ovra::platform
