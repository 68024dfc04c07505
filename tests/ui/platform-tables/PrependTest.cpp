/*
 * Inserts rows into a table and checks that what is on screen stays put: the content offset, the
 * selection, a drag in progress and a spring back all carry on from where the old rows now are. In
 * each test the ids change first and the table is told after, so its indices match the data; n
 * rows prepended turn old row r into r + n. Content too short to scroll is the exception and shows
 * the new rows at the top.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/platform-tables/HistoryRows.h"

namespace ovra::platform {
namespace {

using namespace std::chrono_literals;
using test::HistoryRows;

class PrependTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table = ui.root().addSubview(std::make_unique<TableView>(QRectF(0, 0, 375, 812)));
    table->setDataSource(&rows);
    table->setDelegate(&rows);
    ui.layout();
  }
  void TearDown() override {
    table->setDataSource(static_cast<TableViewDataSource*>(nullptr));
    table->setDelegate(static_cast<TableViewDelegate*>(nullptr));
  }
  // Where row's top is on screen.
  double screenY(int row) const {
    return table->convertPointTo(table->rectForRowAtIndexPath({0, row}).topLeft(), nullptr).y();
  }
  void putRowAt(int row, double y) {
    // Row 50 starts at 4200, so for y = 300 the offset becomes 3900, well inside the range.
    table->setContentOffset({0, table->rectForRowAtIndexPath({0, row}).top() - y});
    ui.layout();
  }
  HistoryRows rows{100};
  test::UiTestDriver ui;
  TableView* table = nullptr;
};

TEST_F(PrependTest, AThousandOlderRowsLeaveTheScreenAsItWas) {
  putRowAt(50, 300);
  // Kept to compare by address later, which tells a cell that stayed from one made anew.
  TableViewCell* shown = table->cellForRowAtIndexPath({0, 50});
  ASSERT_NE(shown, nullptr);
  const auto visibleBefore = table->indexPathsForVisibleRows();
  rows.forgetAsks();

  table->insertRows(rows.prepend(1000));
  ui.layout();

  // Old row 50 is now row 1050.
  EXPECT_DOUBLE_EQ(screenY(1050), 300);
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 1050}), shown) << "the same cell, not asked again";
  std::vector<int> newRows(1000);
  std::iota(newRows.begin(), newRows.end(), 0);
  EXPECT_EQ(rows.askedRows, newRows) << "only the new rows' heights";
  EXPECT_EQ(rows.cellAsks, 0);
  auto visibleAfter = table->indexPathsForVisibleRows();
  ASSERT_EQ(visibleAfter.size(), visibleBefore.size());
  for (std::size_t i = 0; i < visibleAfter.size(); ++i) {
    EXPECT_EQ(visibleAfter[i].row, visibleBefore[i].row + 1000);
  }
}

TEST_F(PrependTest, RowsBelowTheTopOneMoveNothing) {
  putRowAt(50, 300);
  const double top = table->contentOffset().y();
  // Row 60 starts at 5040, which is 1140 below the top of an 812 high view, so nothing above or in
  // view changes.
  rows.ids.insert(rows.ids.begin() + 60, {5000, 5001});
  table->insertRows({{0, 60}, {0, 61}});
  ui.layout();
  EXPECT_DOUBLE_EQ(table->contentOffset().y(), top);
  EXPECT_DOUBLE_EQ(screenY(50), 300);
}

TEST_F(PrependTest, SelectionAndHighlightFollowTheirRows) {
  table->selectRowAtIndexPath({0, 10}, false, TableViewScrollPosition::None);
  table->insertRows(rows.prepend(5));
  EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 15}));
  // Removes the selected row itself, so the selection must vanish and not pass to the row that
  // takes its index.
  rows.ids.erase(rows.ids.begin() + 15);
  table->deleteRows({{0, 15}});
  EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);
}

TEST_F(PrependTest, ADragGoesOnFromWhereTheRowsAre) {
  putRowAt(50, 300);
  // The finger stays down at y 500, so the insertion falls into the middle of the drag.
  ui.drag({187, 600}, {187, 500}, 5, 16ms, /*lift=*/false);
  const double y = screenY(50);
  table->insertRows(rows.prepend(20));
  // Checked before any layout pass: the insertion itself must move the offset.
  EXPECT_DOUBLE_EQ(screenY(70), y);
  ui.touchMove({187, 450});
  EXPECT_NEAR(screenY(70), y - 50, 0.01) << "the finger moved 50 more, so did the row";
  ui.touchUp({187, 450});
}

TEST_F(PrependTest, PulledPastTheTopTheContentKeepsSpringingFromTheMovedPlace) {
  ui.drag({187, 200}, {187, 500}, 10, 16ms);
  // Only an offset below zero leaves a spring back for the insertion to interrupt.
  ASSERT_LT(table->contentOffset().y(), 0);
  const double y = screenY(0);
  table->insertRows(rows.prepend(10));
  EXPECT_DOUBLE_EQ(screenY(10), y);
  ui.advance(2s);
  // The spring must aim at the old first row's new place, not at offset 0, where the new row 0 is.
  EXPECT_NEAR(screenY(10), 0, 0.5) << "settles with the old first row at the top";
}

TEST(PrependShortTable, ShortContentShowsTheNewRows) {
  HistoryRows rows(3);
  test::UiTestDriver ui;
  auto* table = ui.root().addSubview(std::make_unique<TableView>(QRectF(0, 0, 375, 812)));
  table->setDataSource(&rows);
  table->setDelegate(&rows);
  ui.layout();
  // The three rows take 252 of 812, so there is no scrolled position to keep.
  table->insertRows(rows.prepend(2));
  ui.layout();
  EXPECT_EQ(table->contentOffset(), QPointF(0, 0));
  EXPECT_NE(table->cellForRowAtIndexPath({0, 0}), nullptr);
  table->setDataSource(static_cast<TableViewDataSource*>(nullptr));
  table->setDelegate(static_cast<TableViewDelegate*>(nullptr));
}

}  // namespace
}  // namespace ovra::platform
