/*
 * Checks that a table view creates few cells for many rows, places rows by the heights its
 * delegate gives, and keeps cells matched to rows through scrolling, inserts, deletes and reloads.
 * A test builds a Rows, which is both data source and delegate, and passes it to show(). Each cell
 * remembers the row it was configured for, so comparing that with its current index path tells a
 * moved cell from a newly configured one. To change the row count, a test first sets it in Rows
 * and then tells the table.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

using namespace std::chrono_literals;

// Cells in existence, whether on screen or waiting for reuse, since the constructor and destructor
// do the counting.
int liveCells = 0;

class CountedCell : public TableViewCell {
 public:
  CountedCell(TableViewCellStyle style, const QString& id) : TableViewCell(style, id) {
    ++liveCells;
  }
  ~CountedCell() override { --liveCells; }
  // Written only by the data source, so a reused cell that was not configured again still shows
  // its old row.
  int configuredRow = -1;
};

// Rows of mixed heights, as a message list has.
class Rows : public TableViewDataSource, public TableViewDelegate {
 public:
  explicit Rows(int count) : count(count) {}
  int numberOfRowsInSection(TableView&, int) override { return count; }
  std::unique_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table,
                                                       const IndexPath& path) override {
    auto cell = table.dequeueReusableCell<CountedCell>("row", path);
    cell->configuredRow = path.row;
    // Lets a test tell a reload, which asks for cells again, from cells that were merely moved.
    ++cellRequests;
    return cell;
  }
  double heightForRowAtIndexPath(TableView&, const IndexPath& path) override {
    ++heightRequests;
    // Heights run 40, 70, 100 and repeat every 210, so a row's top can be worked out by hand: row
    // 4 starts at 210 + 40 = 250.
    return 40 + (path.row % 3) * 30;
  }
  void willDisplayCell(TableView&, TableViewCell&, const IndexPath& path) override {
    displayed.insert(path.row);
  }
  void didEndDisplayingCell(TableView&, TableViewCell&, const IndexPath& path) override {
    ended.push_back(path.row);
  }
  void didSelectRowAtIndexPath(TableView&, const IndexPath& path) override {
    selected.push_back(path);
  }

  // Public so that a test can change it before it reports an insert, delete or reload to the
  // table.
  int count;
  int cellRequests = 0;
  int heightRequests = 0;
  // A set, so a row shown twice counts once; its size is the number of different rows shown.
  std::set<int> displayed;
  std::vector<int> ended;
  std::vector<IndexPath> selected;
};

class TableReuseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    liveCells = 0;
    table = ui.root().addSubview(std::make_unique<TableView>(QRectF(0, 0, 375, 600)));
    table->registerClass<CountedCell>("row");
  }
  // Rows live in the test body: let go of them before the driver's last drain.
  void TearDown() override {
    // The casts spell out the raw-pointer form, as these setters also accept a shared_ptr, which
    // the nested table test passes.
    table->setDataSource(static_cast<TableViewDataSource*>(nullptr));
    table->setDelegate(static_cast<TableViewDelegate*>(nullptr));
  }
  // Lays out before returning, so a test can read the visible cells straight away. The table is
  // given plain pointers, so the Rows has to stay alive while the test uses the table.
  void show(Rows& rows) {
    table->setDataSource(&rows);
    table->setDelegate(&rows);
    ui.layout();
  }
  test::UiTestDriver ui;
  TableView* table = nullptr;
};

TEST_F(TableReuseTest, LiveCellsFollowVisibleRowsWhileScrollingTenThousandRows) {
  Rows rows(10000);
  show(rows);
  const std::size_t visibleAtStart = table->visibleCells().size();
  ASSERT_GT(visibleAtStart, 5u);
  int maxLive = liveCells;
  const double end = table->maximumContentOffset().y();
  // Steps by exactly the view's height, so no row is skipped. The last step is clamped to the end,
  // and the break comes after its checks so that the final rows are covered too.
  for (double y = 0;; y += 600) {
    table->setContentOffset({0, std::min(y, end)});
    maxLive = std::max(maxLive, liveCells);
    for (TableViewCell* cell : table->visibleCells()) {
      const auto path = table->indexPathForCell(cell);
      ASSERT_TRUE(path.has_value());
      EXPECT_EQ(static_cast<CountedCell*>(cell)->configuredRow, path->row);
    }
    if (y >= end) break;
  }
  // Nine rows fit at the start, which makes the limit 44 cells for 10000 rows.
  EXPECT_LE(maxLive, static_cast<int>(4 * visibleAtStart + 8));
  EXPECT_EQ(rows.displayed.size(), 10000u);
  // Rows 9991 to 9999 are still on screen at the end, so only the 9991 before them must have been
  // reported as ended.
  EXPECT_GE(rows.ended.size(), 9990u);
}

TEST_F(TableReuseTest, ModelHeightsPlaceRowsAndAnswerPointQueries) {
  Rows rows(100);
  show(rows);
  // One request for each row and no repeats, counted before the queries below.
  EXPECT_EQ(rows.heightRequests, 100);
  // Heights 40, 70, 100 repeating: 33 full cycles of 210 plus one row of 40.
  EXPECT_DOUBLE_EQ(table->contentSize().height(), 33 * 210 + 40);
  // Row 2 starts after rows 0 and 1, at 40 + 70 = 110.
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 2}), QRectF(0, 110, 375, 100));
  struct Case {
    QPointF point;
    std::optional<IndexPath> row;
  };
  // A row owns its top edge but not its bottom one: 39.9 is row 0 and 40 is row 1. Row 3 starts at
  // 210, so 215 falls in it. Points below the content or left of the table give no row.
  const Case cases[] = {{{10, 0}, IndexPath{0, 0}},  {{10, 39.9}, IndexPath{0, 0}},
                        {{10, 40}, IndexPath{0, 1}}, {{10, 215}, IndexPath{0, 3}},
                        {{10, 1e6}, std::nullopt},   {{-1, 10}, std::nullopt}};
  for (const Case& c : cases) {
    EXPECT_EQ(table->indexPathForRowAtPoint(c.point), c.row) << c.point.y();
  }
}

TEST_F(TableReuseTest, ScrollToRowPositionsTheRow) {
  Rows rows(1000);
  show(rows);
  table->scrollToRowAtIndexPath({0, 500}, TableViewScrollPosition::Top, false);
  EXPECT_DOUBLE_EQ(table->contentOffset().y(), table->rectForRowAtIndexPath({0, 500}).top());
  EXPECT_NE(table->cellForRowAtIndexPath({0, 500}), nullptr);
  table->scrollToRowAtIndexPath({0, 999}, TableViewScrollPosition::Bottom, false);
  EXPECT_DOUBLE_EQ(table->contentOffset().y(), table->maximumContentOffset().y());
  // The last row starts at 69930, but the content ends at 69970, so the offset stops at 69370 and
  // the row cannot reach the top.
  table->scrollToRowAtIndexPath({0, 999}, TableViewScrollPosition::Top, false);
  EXPECT_DOUBLE_EQ(table->contentOffset().y(), table->maximumContentOffset().y());
}

TEST_F(TableReuseTest, ScrollPositionsAlignTheRowOrScrollOnlyAsFarAsNeeded) {
  Rows rows(1000);
  show(rows);
  // Row 500 spans 34970..35070 (166 cycles of 210, then 40 and 70); the view is 600 high.
  struct Case {
    const char* name;
    int row;
    TableViewScrollPosition position;
    double start;
    double offset;
  };
  // Without a position the table moves the least it can: a row below is brought to the bottom
  // edge, a row above to the top edge, and from 34700 the view already covers 34700 to 35300, so
  // nothing moves. The last case would need 40 - 600 = -560 and stops at 0.
  const Case cases[] = {
      {"top", 500, TableViewScrollPosition::Top, 0, 34970},
      {"middle", 500, TableViewScrollPosition::Middle, 0, 35020 - 300},
      {"bottom", 500, TableViewScrollPosition::Bottom, 0, 35070 - 600},
      {"none, row below", 500, TableViewScrollPosition::None, 0, 35070 - 600},
      {"none, row above", 500, TableViewScrollPosition::None, 40000, 34970},
      {"none, row already shown", 500, TableViewScrollPosition::None, 34700, 34700},
      {"bottom of the first row stops at the top", 0, TableViewScrollPosition::Bottom, 500, 0},
  };
  for (const Case& c : cases) {
    // Each case sets its own start, because the result for None depends on where the view already
    // is.
    table->setContentOffset({0, c.start});
    table->scrollToRowAtIndexPath({0, c.row}, c.position, false);
    EXPECT_DOUBLE_EQ(table->contentOffset().y(), c.offset) << c.name;
    EXPECT_NE(table->cellForRowAtIndexPath({0, c.row}), nullptr) << c.name;
  }
}

TEST_F(TableReuseTest, AnimatedScrollToRowArrivesOnTheClock) {
  Rows rows(1000);
  show(rows);
  table->scrollToRowAtIndexPath({0, 999}, TableViewScrollPosition::Bottom, true);
  // The clock has not moved since the call, so an animated scroll must not have jumped yet.
  EXPECT_DOUBLE_EQ(table->contentOffset().y(), 0);
  ui.advance(500ms);
  EXPECT_DOUBLE_EQ(table->contentOffset().y(), table->maximumContentOffset().y());
}

TEST_F(TableReuseTest, ReloadAndInsertKeepCellsMatchingRows) {
  Rows rows(10);
  show(rows);
  // The data source has to report the new count before insertRows(), or the two disagree.
  rows.count = 11;
  table->insertRows({{0, 0}});
  ui.layout();
  EXPECT_EQ(table->numberOfRowsInSection(0), 11);
  for (TableViewCell* cell : table->visibleCells()) {
    const int row = table->indexPathForCell(cell)->row;
    // Row 0 is new; the old rows moved down by one and keep their configured cells.
    EXPECT_EQ(static_cast<CountedCell*>(cell)->configuredRow, row == 0 ? 0 : row - 1);
  }
  const int before = rows.cellRequests;
  table->reloadData();
  ui.layout();
  EXPECT_GT(rows.cellRequests, before);
  for (TableViewCell* cell : table->visibleCells()) {
    EXPECT_EQ(static_cast<CountedCell*>(cell)->configuredRow, table->indexPathForCell(cell)->row);
  }
}

TEST_F(TableReuseTest, DeleteMovesLaterCellsUpAndRecyclesTheDeletedOne) {
  Rows rows(10);
  show(rows);  // rows 0..8 on screen (row 9 starts at 630)
  rows.count = 9;
  table->deleteRows({{0, 2}});
  ui.layout();
  EXPECT_EQ(table->numberOfRowsInSection(0), 9);
  // The remaining rows keep the heights they had. Asking again by new index would give three full
  // cycles, 630, instead of 570.
  EXPECT_DOUBLE_EQ(table->contentSize().height(), 670 - 100);
  EXPECT_NE(std::find(rows.ended.begin(), rows.ended.end(), 2), rows.ended.end());
  ASSERT_EQ(table->visibleCells().size(), 9u);
  for (TableViewCell* cell : table->visibleCells()) {
    const int row = table->indexPathForCell(cell)->row;
    // Rows below the deleted one keep their cells; the old row 9 came on screen as row 8.
    const int configured = row < 2 ? row : (row == 8 ? 8 : row + 1);
    // Rows 7 and 8 both read 8: the first is the old row 8 moved up, the second was configured at
    // its new index.
    EXPECT_EQ(static_cast<CountedCell*>(cell)->configuredRow, configured) << row;
    EXPECT_EQ(cell->frame(), table->rectForRowAtIndexPath({0, row})) << row;
  }
}

TEST_F(TableReuseTest, DataSourceThatDisagreesWithAnInsertIsReloaded) {
  Rows rows(10);
  show(rows);
  table->insertRows({{0, 3}});  // count stays 10
  // The insert implies 11 rows, but the data source's own count wins.
  EXPECT_EQ(table->numberOfRowsInSection(0), 10);
}

TEST_F(TableReuseTest, TapSelectsTheRowUnderTheFinger) {
  Rows rows(10);
  show(rows);
  // Row 1 spans 40 to 110, so 45 is just inside it.
  ui.tap({100, 45});
  ASSERT_EQ(rows.selected.size(), 1u);
  EXPECT_EQ(rows.selected[0], (IndexPath{0, 1}));
  EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 1}));
}

TEST_F(TableReuseTest, RowTheDelegateWillNotHighlightIsNotSelectedByATap) {
  struct NoSecondRow : Rows {
    using Rows::Rows;
    bool shouldHighlightRowAtIndexPath(TableView&, const IndexPath& path) override {
      return path.row != 1;
    }
  } rows(10);
  show(rows);
  ui.tap({100, 45});
  EXPECT_TRUE(rows.selected.empty());
  EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);
  // A tap on row 0 still selects, which shows that only the refused row was held back.
  ui.tap({100, 10});
  EXPECT_EQ(rows.selected, std::vector<IndexPath>{(IndexPath{0, 0})});
}

TEST_F(TableReuseTest, NewWidthResizesVisibleCells) {
  Rows rows(10);
  show(rows);
  table->setFrame(QRectF(0, 0, 300, 600));
  ui.layout();
  EXPECT_DOUBLE_EQ(table->contentSize().width(), 300);
  ASSERT_FALSE(table->visibleCells().empty());
  for (TableViewCell* cell : table->visibleCells()) {
    const IndexPath path = *table->indexPathForCell(cell);
    EXPECT_EQ(cell->frame(), table->rectForRowAtIndexPath(path)) << path.row;
    EXPECT_DOUBLE_EQ(cell->frame().width(), 300) << path.row;
  }
}

TEST_F(TableReuseTest, DragScrollsWithoutSelecting) {
  Rows rows(100);
  show(rows);
  ui.drag({100, 400}, {100, 100});
  ui.advance(3s);
  // The finger travels 300 points, so the bound leaves some slack.
  EXPECT_GT(table->contentOffset().y(), 250);
  EXPECT_TRUE(rows.selected.empty());
}

TEST_F(TableReuseTest, ReloadDuringEndDisplayIsDeferredSafely) {
  struct Reloading : Rows {
    using Rows::Rows;
    // Shrinks the data and reloads from inside the table's own callback, while the table is still
    // retiring cells for the scroll.
    void didEndDisplayingCell(TableView& t, TableViewCell& c, const IndexPath& p) override {
      Rows::didEndDisplayingCell(t, c, p);
      if (!reloaded) {
        // Set before reloadData(), so that cells ended by the reload itself do not start another
        // one.
        reloaded = true;
        count = 50;
        t.reloadData();
      }
    }
    bool reloaded = false;
  } rows(1000);
  show(rows);
  // Moves the first rows off screen, which triggers the callback. Fifty rows are only 3470 high,
  // so this offset also lies past the new maximum of 2870.
  table->setContentOffset({0, 3000});
  ui.layout();
  EXPECT_TRUE(rows.reloaded);
  EXPECT_EQ(table->numberOfRowsInSection(0), 50);
  for (TableViewCell* cell : table->visibleCells()) {
    EXPECT_LT(table->indexPathForCell(cell)->row, 50);
  }
}

// A table inside a cell of another table keeps its own rows and reuse.
TEST_F(TableReuseTest, NestedTableInACellHasItsOwnRows) {
  struct Inner : Rows {
    using Rows::Rows;
  };
  auto inner = std::make_shared<Inner>(20);
  struct Outer : Rows {
    using Rows::Rows;
    std::shared_ptr<Inner> innerRows;
    // Borrowed: the cell's content view owns the table, so this is valid only while that cell
    // lives.
    TableView* innerTable = nullptr;
    std::unique_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table,
                                                         const IndexPath& path) override {
      if (path.row != 0) return Rows::cellForRowAtIndexPath(table, path);
      // Built directly instead of dequeued, so it is a plain TableViewCell and must not be cast to
      // CountedCell.
      auto cell = std::make_unique<TableViewCell>(TableViewCellStyle::Default, "nest");
      innerTable =
          cell->contentView().addSubview(std::make_unique<TableView>(QRectF(0, 0, 375, 200)));
      innerTable->registerClass<CountedCell>("row");
      innerTable->setDataSource(innerRows);
      innerTable->setDelegate(innerRows);
      return cell;
    }
    double heightForRowAtIndexPath(TableView& t, const IndexPath& p) override {
      return p.row == 0 ? 200 : Rows::heightForRowAtIndexPath(t, p);
    }
  } outer(30);
  // Must come before show(), whose layout asks for row 0 and hands these rows to the inner table.
  outer.innerRows = inner;
  show(outer);
  ASSERT_NE(outer.innerTable, nullptr);
  EXPECT_EQ(outer.innerTable->numberOfRowsInSection(0), 20);
  ui.tap({100, 45});  // inside the inner table's second row
  ASSERT_EQ(inner->selected.size(), 1u);
  EXPECT_EQ(inner->selected[0], (IndexPath{0, 1}));
  // The tap also lies within the outer row 0, which is 200 high, yet only the inner table may take
  // it.
  EXPECT_TRUE(outer.selected.empty());
}

}  // namespace
}  // namespace ovra::platform
