/*
 * Records contentSizeChanged from a scroll view and from a table, and checks that a real change
 * signals once, with the old size as argument while the view already reports the new one. The size
 * changes by being set, by zooming and by rows coming in.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/platform-tables/HistoryRows.h"

namespace ovra::platform {
namespace {

class ZoomTarget : public ScrollViewDelegate {
 public:
  // Stays null until the test has added the view to zoom.
  View* viewForZoomingInScrollView(ScrollView&) override { return view; }
  View* view = nullptr;
};

TEST(ContentSizeSignalTest, EmittedOncePerChangeWithTheOldSize) {
  std::vector<std::pair<QSizeF, QSizeF>> changes;  // old, new; outlives the views
  ZoomTarget zoom;
  test::UiTestDriver ui;
  auto* scroll = ui.root().addSubview(std::make_unique<ScrollView>(QRectF(0, 0, 375, 600)));
  QObject::connect(scroll, &ScrollView::contentSizeChanged, [&](const QSizeF& old) {
    changes.push_back({old, scroll->contentSize()});
  });
  scroll->setContentSize({375, 900});
  // The same size again must not signal.
  scroll->setContentSize({375, 900});
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0], (std::pair{QSizeF(0, 0), QSizeF(375, 900)}));

  zoom.view = scroll->addSubview(std::make_unique<View>(QRectF(0, 0, 375, 900)));
  scroll->setDelegate(&zoom);
  // Raised first, so that a scale of 2 is within the range. Zooming then doubles 375 by 900 to 750
  // by 1800.
  scroll->setMaximumZoomScale(2);
  scroll->setZoomScale(2);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[1].second, QSizeF(750, 1800));
  scroll->setDelegate(static_cast<ScrollViewDelegate*>(nullptr));
}

TEST(ContentSizeSignalTest, TablesSignalWhatTheirRowsAddUpTo) {
  std::vector<double> heights;  // outlive the views
  test::HistoryRows rows(10);
  test::UiTestDriver ui;
  auto* table = ui.root().addSubview(std::make_unique<TableView>(QRectF(0, 0, 375, 600)));
  QObject::connect(table, &ScrollView::contentSizeChanged,
                   [&heights, table] { heights.push_back(table->contentSize().height()); });
  table->setDataSource(&rows);
  table->setDelegate(&rows);
  ui.layout();
  // Setting the source, setting the delegate and the layout pass together make one signal.
  ASSERT_EQ(heights.size(), 1u);
  double total = 0;
  for (int id : rows.ids) total += test::HistoryRows::heightOf(id);
  EXPECT_DOUBLE_EQ(heights.back(), total);
  // The ten rows add up to 840; the new one has id -1 and a height of 4, making 844. The signal is
  // due without a layout pass.
  table->insertRows(rows.prepend(1));
  ASSERT_EQ(heights.size(), 2u);
  EXPECT_DOUBLE_EQ(heights.back(), total + test::HistoryRows::heightOf(rows.ids[0]));
  table->reloadData();
  EXPECT_EQ(heights.size(), 2u) << "same rows, same size";
  table->setDataSource(static_cast<TableViewDataSource*>(nullptr));
  table->setDelegate(static_cast<TableViewDelegate*>(nullptr));
}

}  // namespace
}  // namespace ovra::platform
