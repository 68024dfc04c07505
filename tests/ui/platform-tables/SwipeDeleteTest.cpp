/*
 * Checks swipe-to-delete on table rows: a leftward drag uncovers a Delete button, and a tap on it
 * removes the row. The fixture fills a table with 20 named rows from a small in-memory source that
 * records commits and selections. Tests send touches at row centres, advance the clock past the
 * settle animation, then compare the table's editing state with the cell's swipe offset. Those
 * centres assume an unscrolled table, so tests that scroll go back to offset zero before they use
 * rows again.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

// Ten rows of 60 fill the 600-point table. The 20 rows make 1200 points of content, which leaves
// 600 to scroll.
constexpr double kRow = 60;
constexpr double kWidth = 375;

// Named rows, some of them locked; a committed delete removes the row.
class Rows : public TableViewDataSource, public TableViewDelegate {
 public:
  explicit Rows(int count) {
    for (int i = 0; i < count; ++i) names.push_back(QStringLiteral("Row %1").arg(i));
  }

  int numberOfRowsInSection(TableView&, int) override { return static_cast<int>(names.size()); }
  std::unique_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table,
                                                       const IndexPath& path) override {
    auto cell = table.dequeueReusableCell("row", path);
    if (!cell) cell = std::make_unique<TableViewCell>(TableViewCellStyle::Default, "row");
    // A reused cell gets nothing but its text here. An open swipe left on it would therefore show
    // up on another row, which the zero-offset checks would catch.
    cell->textLabel().setText(names[static_cast<std::size_t>(path.row)]);
    return cell;
  }
  bool canEditRowAtIndexPath(TableView&, const IndexPath& path) override {
    // Locks go by name and not by index, so they stay with their row when a delete shifts the ones
    // below it.
    return !locked.count(names[static_cast<std::size_t>(path.row)]);
  }
  void commitEditingStyle(TableView& table, TableViewCellEditingStyle style,
                          const IndexPath& path) override {
    EXPECT_EQ(style, TableViewCellEditingStyle::Delete);
    committed.push_back(names[static_cast<std::size_t>(path.row)]);
    // The name goes before the table hears of it, so that the row count it asks for already
    // matches the deletion. It is recorded first, while the index still points at it.
    names.erase(names.begin() + path.row);
    table.deleteRows({path});
  }
  void didSelectRowAtIndexPath(TableView&, const IndexPath& path) override {
    selected.push_back(path.row);
  }

  std::vector<QString> names;
  std::set<QString> locked;
  std::vector<QString> committed;
  std::vector<int> selected;
};

class SwipeDeleteTest : public ::testing::Test {
 protected:
  SwipeDeleteTest() : rows(20) {
    table = ui.root().addSubview(std::make_unique<TableView>(QRectF(0, 0, kWidth, 600)));
    table->setRowHeight(kRow);
    table->setDataSource(&rows);
    table->setDelegate(&rows);
    ui.layout();
  }
  ~SwipeDeleteTest() override {
    // The table holds plain pointers to rows, so they are cleared while both are still alive.
    table->setDataSource(static_cast<TableViewDataSource*>(nullptr));
    table->setDelegate(static_cast<TableViewDelegate*>(nullptr));
  }

  // Window and table coordinates agree because the table sits at the origin. Row 5, for example,
  // gives 5 * 60 + 30 = 330.
  static double centerOf(int row) { return row * kRow + kRow / 2; }
  // A leftward drag of distance along the row, then the settle animation.
  void swipe(int row, double distance) {
    // Starts 40 points in from the right edge, at x = 335, so a distance of 300 ends at x = 35.
    ui.drag({kWidth - 40, centerOf(row)}, {kWidth - 40 - distance, centerOf(row)});
    ui.advance(std::chrono::milliseconds(400));
  }
  TableViewCell* cell(int row) { return table->cellForRowAtIndexPath({0, row}); }
  // Measures the button instead of assuming its size: a row dragged 300 points settles at the
  // button's width. It uses row 0, which must be editable and on screen, and closes it without
  // animation so the caller starts with no open row.
  double buttonWidth() {
    swipe(0, 300);
    const double width = cell(0)->swipeOffset();
    table->closeEditingRow(false);
    return width;
  }

  Rows rows;
  test::UiTestDriver ui;
  TableView* table = nullptr;
};

TEST_F(SwipeDeleteTest, OpensPastHalfTheButtonAndSpringsBackShortOfIt) {
  const double width = buttonWidth();
  ASSERT_GT(width, 60);
  swipe(1, 300);
  ASSERT_TRUE(table->isEditing());
  Button* button = cell(1)->deleteButton();
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->currentTitle(), "Delete");
  EXPECT_FALSE(button->isHidden());
  // The button stays at the cell's right edge while the content moves left by the same width to
  // uncover it.
  EXPECT_EQ(button->frame(), QRectF(kWidth - width, 0, width, kRow));
  EXPECT_EQ(cell(1)->contentView().frame().x(), -width);
  ui.saveScreenshot("platform", "table-swipe");
  table->closeEditingRow(false);

  struct Case {
    double fraction;
    bool open;
  };
  for (const Case& c : {Case{0.3, false}, Case{0.7, true}, Case{1.0, true}}) {
    // With a width of 80 the drags are 34, 66 and 90 points against a half of 40. The extra 10
    // keeps the first case below half only for widths over 50, which the check for more than 60
    // above ensures.
    swipe(2, width * c.fraction + 10);
    EXPECT_EQ(table->isEditing(), c.open) << c.fraction;
    EXPECT_EQ(cell(2)->swipeOffset(), c.open ? width : 0) << c.fraction;
    EXPECT_EQ(cell(2)->contentView().frame().x(), c.open ? -width : 0) << c.fraction;
    EXPECT_EQ(cell(2)->deleteButton()->isHidden(), !c.open) << c.fraction;
    table->closeEditingRow(false);
  }
  EXPECT_TRUE(rows.selected.empty());
}

TEST_F(SwipeDeleteTest, TappingTheButtonCommitsThatRowOnce) {
  const double width = buttonWidth();
  swipe(3, 300);
  ui.tap({kWidth - width / 2, centerOf(3)});
  ui.advance(std::chrono::milliseconds(400));
  EXPECT_EQ(rows.committed, std::vector<QString>{"Row 3"});
  EXPECT_FALSE(table->isEditing());
  EXPECT_EQ(table->numberOfRowsInSection(0), 19);
  // Row 4 has moved up into the deleted row's place, and its cell must not inherit the open
  // offset.
  EXPECT_EQ(cell(3)->textLabel().text(), "Row 4");
  EXPECT_EQ(cell(3)->swipeOffset(), 0);
  EXPECT_TRUE(rows.selected.empty());
}

TEST_F(SwipeDeleteTest, ATapElsewhereOrANewSwipeClosesWithoutSelecting) {
  swipe(1, 300);
  ASSERT_TRUE(table->isEditing());
  // On another row, and on the open row's own content.
  for (double x : {100.0, 20.0}) {
    // x = 100 taps row 5, another row; x = 20 taps row 1, on the part of its content still in
    // view.
    ui.tap({x, centerOf(x > 50 ? 5 : 1)});
    ui.advance(std::chrono::milliseconds(400));
    EXPECT_FALSE(table->isEditing());
    EXPECT_EQ(cell(1)->swipeOffset(), 0);
    EXPECT_TRUE(rows.selected.empty());
    EXPECT_FALSE(table->indexPathForSelectedRow());
    // Opens row 1 again for the next pass, and after the last one for the swipe on row 2 below.
    swipe(1, 300);
  }
  // One gesture does both: it closes row 1 and opens row 2, with no tap needed in between.
  swipe(2, 300);
  EXPECT_TRUE(table->isEditing());
  EXPECT_EQ(cell(1)->swipeOffset(), 0);
  EXPECT_GT(cell(2)->swipeOffset(), 0);
  table->closeEditingRow(false);
  // The same tap as in the loop, now with no row open, does select. The earlier ones were spent on
  // closing.
  ui.tap({100, centerOf(5)});
  EXPECT_EQ(rows.selected, std::vector<int>{5});
  EXPECT_TRUE(rows.committed.empty());
}

TEST_F(SwipeDeleteTest, VerticalDragsScrollAndOpenNothing) {
  // Straight up, and mostly up with a leftward drift.
  ui.drag({200, 500}, {200, 200});
  ui.advance(std::chrono::seconds(3));
  EXPECT_GT(table->contentOffset().y(), 200);
  EXPECT_FALSE(table->isEditing());
  // Without this the second drag would pass on the offset left by the first.
  table->setContentOffset({0, 0}, false);
  // 60 points left against 300 up: the main direction makes this a scroll, not a swipe.
  ui.drag({300, 500}, {240, 200});
  ui.advance(std::chrono::seconds(3));
  EXPECT_GT(table->contentOffset().y(), 200);
  EXPECT_FALSE(table->isEditing());
  for (TableViewCell* c : table->visibleCells()) EXPECT_EQ(c->swipeOffset(), 0);
}

TEST_F(SwipeDeleteTest, ScrollingAwayFromAnOpenRowClosesIt) {
  swipe(1, 300);
  ASSERT_TRUE(table->isEditing());
  // Starts on row 8, so scrolling from another row has to close row 1 too.
  ui.drag({200, 500}, {200, 300});
  ui.advance(std::chrono::seconds(3));
  EXPECT_GT(table->contentOffset().y(), 100);
  EXPECT_FALSE(table->isEditing());
  table->setContentOffset({0, 0}, false);
  // Row 1 may have scrolled out of view, so its cell is laid out again before it is read.
  ui.layout();
  ASSERT_NE(cell(1), nullptr);
  EXPECT_EQ(cell(1)->swipeOffset(), 0);
  EXPECT_TRUE(rows.selected.empty());

  swipe(1, 300);
  ASSERT_TRUE(table->isEditing());
  EXPECT_TRUE(ui.wheel({200, 300}, QPoint(0, -120)));
  ui.advance(std::chrono::milliseconds(400));
  EXPECT_FALSE(table->isEditing());
  EXPECT_EQ(cell(1)->swipeOffset(), 0);
}

TEST_F(SwipeDeleteTest, LockedRowsRightwardDragsAndCancelledTouchesLeaveRowsClosed) {
  // Locked after the table has loaded, so this works only if the table asks about editing when the
  // swipe comes.
  rows.locked.insert("Row 2");
  swipe(2, 300);
  EXPECT_FALSE(table->isEditing());
  EXPECT_EQ(cell(2)->swipeOffset(), 0);
  ui.drag({40, centerOf(4)}, {300, centerOf(4)});
  ui.advance(std::chrono::milliseconds(400));
  EXPECT_FALSE(table->isEditing());
  EXPECT_EQ(cell(4)->swipeOffset(), 0);

  ui.touchDown({kWidth - 40, centerOf(1)});
  // Ten moves of 20 points take the finger from x = 335 to 135. The table counts as editing while
  // the finger is still down.
  for (int i = 1; i <= 10; ++i) ui.touchMove({kWidth - 40 - 20.0 * i, centerOf(1)});
  EXPECT_TRUE(table->isEditing());
  // A cancelled touch closes the row, whereas a lift would let the distance decide.
  ui.touchCancel();
  ui.advance(std::chrono::milliseconds(400));
  EXPECT_FALSE(table->isEditing());
  EXPECT_EQ(cell(1)->swipeOffset(), 0);
  EXPECT_TRUE(rows.selected.empty());
}

TEST_F(SwipeDeleteTest, AReloadClosesTheOpenRow) {
  swipe(1, 300);
  ASSERT_TRUE(table->isEditing());
  table->reloadData();
  // No time is advanced, so the reload must close the row at once and not by animation.
  ui.layout();
  EXPECT_FALSE(table->isEditing());
  for (TableViewCell* c : table->visibleCells()) {
    EXPECT_EQ(c->swipeOffset(), 0);
    EXPECT_EQ(c->contentView().frame().x(), 0);
    // A cell that was not swiped may have no button yet, which is as good as a hidden one.
    if (c->deleteButton()) {
      EXPECT_TRUE(c->deleteButton()->isHidden());
    }
  }
}

}  // namespace
}  // namespace ovra::platform
