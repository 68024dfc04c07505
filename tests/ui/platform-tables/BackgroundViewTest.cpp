/*
 * Scrolls a table of 60 rows and checks that the background view's frame follows the content
 * offset and keeps the table's size.
 */
#include <gtest/gtest.h>

#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/platform-tables/HistoryRows.h"

namespace ovra::platform {
namespace {

TEST(BackgroundViewTest, StaysBehindTheVisibleRowsWhileScrolling) {
  test::HistoryRows rows(60);
  test::UiTestDriver ui;
  auto* table = ui.root().addSubview(std::make_unique<TableView>(QRectF(0, 0, 375, 600)));
  table->setBackgroundView(std::make_unique<View>());
  table->setDataSource(&rows);
  table->setDelegate(&rows);
  ui.layout();
  EXPECT_EQ(table->backgroundView()->frame(), QRectF(0, 0, 375, 600));
  for (double y : {300.0, 900.0}) {
    table->setContentOffset(QPointF(0, y), false);
    ui.layout();
    // The frame is in content coordinates: at an offset of 300 it must start at y 300 to stand
    // still on screen.
    EXPECT_EQ(table->backgroundView()->frame(), QRectF(0, y, 375, 600)) << y;
  }
  table->setDataSource(static_cast<TableViewDataSource*>(nullptr));
  table->setDelegate(static_cast<TableViewDelegate*>(nullptr));
}

}  // namespace
}  // namespace ovra::platform
