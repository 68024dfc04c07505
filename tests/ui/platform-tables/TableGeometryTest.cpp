// The table's vertical bookkeeping: rows added after the last one (the cheap path a chat's
// arriving messages take) give the same offsets as the whole list laid out at once, also with
// a section after them and inserts and removals in between.
#include "platform/ui/TableGeometry.h"

#include <gtest/gtest.h>

#include <vector>

namespace ovra::platform {
namespace {

// Offsets and extents of every row, and the content height.
std::vector<double> shape(const TableGeometry& g) {
  std::vector<double> out;
  for (int s = 0; s < g.numberOfSections(); ++s) {
    for (int r = 0; r < g.numberOfRows(s); ++r) {
      const auto [y, h] = g.rowSpan({s, r});
      out.push_back(y);
      out.push_back(h);
    }
    out.push_back(g.footerSpan(s).first);
  }
  out.push_back(g.contentHeight());
  return out;
}

TableGeometry laidOut(const std::vector<std::vector<double>>& rows) {
  std::vector<TableGeometry::Section> sections;
  for (const auto& heights : rows) sections.push_back({10, 5, heights});
  TableGeometry g;
  g.reset(std::move(sections), 30, 7);
  return g;
}

TEST(TableGeometryTest, RowsAddedAfterTheLastGiveTheOffsetsOfAWholeLayout) {
  std::vector<double> heights = {40, 0, 25.5, -3, 60};
  TableGeometry grown = laidOut({{}, {8}});
  std::vector<double> sofar;
  for (double h : heights) {
    // One at a time, and once two at once.
    grown.insertRows(0, {static_cast<int>(sofar.size())}, {h});
    sofar.push_back(h);
    EXPECT_EQ(shape(grown), shape(laidOut({sofar, {8}})));
  }
  grown.insertRows(0, {5, 6}, {12, 13});
  sofar.insert(sofar.end(), {12, 13});
  EXPECT_EQ(shape(grown), shape(laidOut({sofar, {8}})));

  // Rows inserted in the middle and removed from the top still agree.
  grown.insertRows(0, {0, 3}, {1, 2});
  sofar.insert(sofar.begin(), 1);
  sofar.insert(sofar.begin() + 3, 2);
  EXPECT_EQ(shape(grown), shape(laidOut({sofar, {8}})));
  grown.removeRows(0, {0, 1, 2});
  sofar.erase(sofar.begin(), sofar.begin() + 3);
  EXPECT_EQ(shape(grown), shape(laidOut({sofar, {8}})));
  grown.insertRows(0, {static_cast<int>(sofar.size())}, {9});
  sofar.push_back(9);
  EXPECT_EQ(shape(grown), shape(laidOut({sofar, {8}})));
}

}  // namespace
}  // namespace ovra::platform
