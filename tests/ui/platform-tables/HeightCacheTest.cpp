/*
 * Records which rows a table asks heights for, and in what order, to pin down when it may rely on
 * the ones it has. Each case loads a new table of 200 rows, clears the record, makes one change,
 * lays out and compares. Only reloaded and inserted rows are asked again one by one; reloadData
 * and a new width ask for all. The second test checks that the kept heights still give right
 * positions under a header.
 */
#include <gtest/gtest.h>

#include <functional>

#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/platform-tables/HistoryRows.h"

namespace ovra::platform {
namespace {

using test::HistoryRows;

TEST(HeightCacheTest, HeightsAreAskedOnlyWhenTheyMayHaveChanged) {
  constexpr int kRows = 200;
  struct Case {
    const char* name;
    std::function<void(TableView&, HistoryRows&)> change;
    std::vector<int> asked;  // rows whose height is asked again, in order
  };
  // Rows 0 to 199 in order, expected of the first load as well as of the changes that make every
  // height doubtful.
  auto all = [] {
    std::vector<int> rows;
    for (int r = 0; r < kRows; ++r) rows.push_back(r);
    return rows;
  };
  const Case cases[] = {
      {"scrolling",
       [](TableView& t, HistoryRows&) {
         t.setContentOffset({0, 3000});
       },
       {}},
      {"an empty update block",
       [](TableView& t, HistoryRows&) {
         t.beginUpdates();
         t.endUpdates();
       },
       {}},
      {"a reload of two rows",
       [](TableView& t, HistoryRows&) {
         // Given out of order on purpose: the heights are asked in the order of the paths, 7
         // before 3.
         t.reloadRows({{0, 7}, {0, 3}});
       },
       {7, 3}},
      {"rows deleted",
       [](TableView& t, HistoryRows& r) {
         // The data changes before the table is told, so both agree on the count. Later rows move
         // up by one index and must bring their heights along.
         r.ids.erase(r.ids.begin() + 5);
         t.deleteRows({{0, 5}});
       },
       {}},
      {"a row inserted in an update block",
       [](TableView& t, HistoryRows& r) {
         t.beginUpdates();
         r.ids.insert(r.ids.begin() + 9, 1000);
         t.insertRows({{0, 9}});
         t.endUpdates();
       },
       {9}},
      {"a table header",
       [](TableView& t, HistoryRows&) {
         t.setTableHeaderView(std::make_unique<View>(QRectF(0, 0, 0, 60)));
       },
       {}},
      {"a taller table of the same width",
       [](TableView& t, HistoryRows&) { t.setFrame(QRectF(0, 0, 375, 700)); },
       {}},
      {"reloadData", [](TableView& t, HistoryRows&) { t.reloadData(); }, all()},
      {"a new width", [](TableView& t, HistoryRows&) { t.setFrame(QRectF(0, 0, 320, 600)); },
       all()},
  };
  for (const Case& c : cases) {
    HistoryRows rows(kRows);
    test::UiTestDriver ui;
    auto* table = ui.root().addSubview(std::make_unique<TableView>(QRectF(0, 0, 375, 600)));
    table->setDataSource(&rows);
    table->setDelegate(&rows);
    ui.layout();
    ASSERT_EQ(rows.askedRows, all()) << c.name << ": the first load asks for every row";
    rows.forgetAsks();
    c.change(*table, rows);
    // Heights may be asked in the change itself or in the next pass; comparing after the pass
    // counts both.
    ui.layout();
    EXPECT_EQ(rows.askedRows, c.asked) << c.name;
    table->setDataSource(static_cast<TableViewDataSource*>(nullptr));
    table->setDelegate(static_cast<TableViewDelegate*>(nullptr));
  }
}

TEST(HeightCacheTest, AHeaderMovesTheRowsWithoutAskingForThem) {
  HistoryRows rows(20);
  test::UiTestDriver ui;
  auto* table = ui.root().addSubview(std::make_unique<TableView>(QRectF(0, 0, 375, 600)));
  table->setDataSource(&rows);
  table->setDelegate(&rows);
  ui.layout();
  const QRectF before = table->rectForRowAtIndexPath({0, 3});
  const double height = table->contentSize().height();
  // Rows 0 to 2 are 44, 84 and 124 high, so row 3 moves from 252 to 312. No layout pass runs
  // before the checks.
  table->setTableHeaderView(std::make_unique<View>(QRectF(0, 0, 375, 60)));
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 3}), before.translated(0, 60));
  EXPECT_EQ(table->contentSize().height(), height + 60);
  table->setDataSource(static_cast<TableViewDataSource*>(nullptr));
  table->setDelegate(static_cast<TableViewDelegate*>(nullptr));
}

}  // namespace
}  // namespace ovra::platform
