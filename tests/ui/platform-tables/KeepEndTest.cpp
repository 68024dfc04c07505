// A table that keeps its end in view (a conversation): rows growing by any cause keep the end
// in view while it was, an animated scroll to the end goes on to the new end, and a table the
// reader scrolled up keeps the row they read where it was. Offscreen, virtual clock.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/ui/TableView.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

using namespace std::chrono_literals;

// Rows whose heights a test changes, counting what the table asks.
class GrowingRows : public TableViewDataSource, public TableViewDelegate {
 public:
  // Every row starts 60 high: 40 rows make 2400, and in a view of 600 the end is at offset 1800.
  explicit GrowingRows(int count) : heights(static_cast<std::size_t>(count), 60.0) {}
  int numberOfRowsInSection(TableView&, int) override { return static_cast<int>(heights.size()); }
  std::unique_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table,
                                                       const IndexPath&) override {
    auto cell = table.dequeueReusableCell("row");
    if (!cell) cell = std::make_unique<TableViewCell>(TableViewCellStyle::Default, "row");
    return cell;
  }
  double heightForRowAtIndexPath(TableView&, const IndexPath& path) override {
    ++heightAsks;
    return heights[static_cast<std::size_t>(path.row)];
  }
  std::vector<double> heights;
  int heightAsks = 0;
};

class KeepEndTest : public ::testing::Test {
 protected:
  // Replaces the source, so a test that calls this in a loop must first take out the table that
  // still points to the old one.
  void make(int rows, bool keepsEnd = true) {
    source = std::make_unique<GrowingRows>(rows);
    table = ui.root().addSubview(std::make_unique<TableView>(QRectF(0, 0, 375, 600)));
    table->setKeepsEndInView(keepsEnd);
    table->setDataSource(source.get());
    table->setDelegate(source.get());
    ui.layout();
  }
  // The source is declared after ui and so destroyed before it, while the table lives on in ui;
  // the table has to let go of it here. The table is null when a test has already taken it out.
  void TearDown() override {
    if (!table) return;
    table->setDataSource(static_cast<TableViewDataSource*>(nullptr));
    table->setDelegate(static_cast<TableViewDelegate*>(nullptr));
  }
  void toEnd() {
    table->setContentOffset({0, table->maximumContentOffset().y()});
    ui.layout();
  }
  int last() const { return static_cast<int>(source->heights.size()) - 1; }
  // The last row's bottom lies inside the table's visible part.
  bool lastRowShown() const {
    const QRectF row = table->rectForRowAtIndexPath({0, last()});
    // Half a point allows for rounding. Only the bottom counts, so a row taller than the view is
    // shown too; the second condition rules out a row wholly above the view.
    return row.bottom() <= table->contentOffset().y() + table->bounds().height() + 0.5 &&
           row.bottom() > table->contentOffset().y();
  }
  // Distance from the top of the visible part to the row's top; 0 means the row starts right at
  // the edge.
  double screenY(int row) const {
    return table->rectForRowAtIndexPath({0, row}).y() - table->contentOffset().y();
  }
  // Grows row to height and tells the table by cause.
  void grow(const std::string& cause, int row, double height) {
    // The new height must be in place before the table is told, as it may ask for it at once.
    source->heights[static_cast<std::size_t>(row)] = height;
    if (cause == "reloadRows") table->reloadRows({{0, row}});
    if (cause == "reloadData") table->reloadData();
    ui.layout();
  }

  test::UiTestDriver ui;
  std::unique_ptr<GrowingRows> source;
  TableView* table = nullptr;
};

TEST_F(KeepEndTest, AtItsEndATableStaysThereWhateverRowGrowsAndHowever) {
  struct Case {
    const char* cause;
    int rowFromEnd;  // 0: the last row
    double height;
  };
  // The last row outgrows the view at 900 and shrinks at 20. Row 39 - 30 = 9 lies above the
  // visible rows 30 to 39: at 500 it moves the end from 1800 to 2240, and the offset must go
  // along.
  const Case cases[] = {
      {"reloadRows", 0, 900},  {"reloadRows", 0, 20},  {"reloadRows", 3, 400},
      {"reloadRows", 30, 500}, {"reloadData", 0, 900}, {"reloadData", 30, 500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.cause) + " row " + std::to_string(c.rowFromEnd) + " to " +
                 std::to_string(c.height));
    make(40);
    toEnd();
    grow(c.cause, last() - c.rowFromEnd, c.height);
    EXPECT_DOUBLE_EQ(table->contentOffset().y(), table->maximumContentOffset().y());
    EXPECT_TRUE(lastRowShown());
    (void)table->takeFromSuperview();
    // Keeps TearDown() away from the table just taken out.
    table = nullptr;
  }
}

TEST_F(KeepEndTest, AShortTableThatOutgrowsTheViewShowsItsEnd) {
  make(3);
  // Three rows take 180 of 600, so the table is at its top and at its end at once.
  ASSERT_DOUBLE_EQ(table->maximumContentOffset().y(), 0);
  grow("reloadRows", 2, 1500);
  // The end is now at 1020.
  EXPECT_DOUBLE_EQ(table->contentOffset().y(), 60 + 60 + 1500 - 600);
  EXPECT_TRUE(lastRowShown());
}

TEST_F(KeepEndTest, AnAnimatedScrollToTheEndGoesOnToTheNewEnd) {
  make(40);
  table->setContentOffset({0, 0});
  table->scrollToRowAtIndexPath({0, last()}, TableViewScrollPosition::Bottom, true);
  // Stops the animation partway. The row then grows by 640, which moves its goal from 1800 to
  // 2440.
  ui.advance(100ms);
  const double midway = table->contentOffset().y();
  grow("reloadRows", last(), 700);
  EXPECT_LE(std::abs(table->contentOffset().y() - midway), 1.0) << "no jump where it is";
  ui.advance(1s);
  ui.layout();
  EXPECT_DOUBLE_EQ(table->contentOffset().y(), table->maximumContentOffset().y());
  EXPECT_TRUE(lastRowShown());
}

TEST_F(KeepEndTest, ANewHeightOrWidthKeepsTheEnd) {
  make(40);
  toEnd();
  table->setFrame(QRectF(0, 0, 375, 300));
  ui.layout();
  // The lower view moves the end to 2400 - 300 = 2100.
  EXPECT_DOUBLE_EQ(table->contentOffset().y(), table->maximumContentOffset().y());
  // The table is not told of these heights; the new width below makes it ask again. The end is
  // then at 40 * 90 - 300 = 3300.
  source->heights.assign(source->heights.size(), 90);
  table->setFrame(QRectF(0, 0, 320, 300));
  ui.layout();
  EXPECT_DOUBLE_EQ(table->contentOffset().y(), table->maximumContentOffset().y());
  EXPECT_TRUE(lastRowShown());
}

TEST_F(KeepEndTest, ScrolledUpTheRowReadStaysWhereItIs) {
  struct Case {
    const char* cause;
    int row;  // relative to the row read, at the top of the view
    double height;
  };
  // Rows above the one read push it: row 9 growing from 60 to 400 moves row 10 from 600 to 940,
  // and the offset must follow by 340. Changes to the row itself or below it leave its top alone,
  // so there the offset stays.
  const Case cases[] = {{"reloadRows", -1, 400},
                        {"reloadRows", -3, 10},
                        {"reloadRows", 0, 300},
                        {"reloadRows", 4, 500},
                        {"reloadRows", 25, 900}};
  // Away from the end the setting must make no difference.
  for (bool keepsEnd : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.cause) + " row " + std::to_string(c.row) +
                   (keepsEnd ? " keeping the end" : ""));
      make(60, keepsEnd);
      const int read = 10;
      table->setContentOffset({0, table->rectForRowAtIndexPath({0, read}).y()});
      ui.layout();
      grow(c.cause, read + c.row, c.height);
      EXPECT_DOUBLE_EQ(screenY(read), 0);
      (void)table->takeFromSuperview();
      table = nullptr;
    }
  }
}

TEST_F(KeepEndTest, AListThatDoesNotKeepItsEndStaysAtItsTop) {
  make(3, false);
  // The same growth as in the short table above that keeps its end, yet here the offset stays 0
  // although 1020 is now possible.
  grow("reloadRows", 2, 1500);
  EXPECT_DOUBLE_EQ(table->contentOffset().y(), 0);
}

TEST_F(KeepEndTest, KeepingTheEndAsksOnlyTheReloadedRowsHeights) {
  // Two sizes, to show that the number of asks does not grow with the rows.
  for (int rows : {200, 2000}) {
    SCOPED_TRACE(rows);
    make(rows);
    toEnd();
    // Drops the asks of the first load, so that only those of the reload count.
    source->heightAsks = 0;
    grow("reloadRows", last(), 800);
    EXPECT_EQ(source->heightAsks, 1);
    EXPECT_TRUE(lastRowShown());
    (void)table->takeFromSuperview();
    table = nullptr;
  }
}

}  // namespace
}  // namespace ovra::platform
