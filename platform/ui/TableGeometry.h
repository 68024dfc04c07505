// Vertical bookkeeping of a sectioned list: section header, rows and footer heights, their
// offsets as prefix sums, and the rows crossing a span of the content. Used by TableView
// (one per table); pure arithmetic, no views.
#pragma once

#include <QRectF>
#include <cstddef>
#include <utility>
#include <vector>

#include "platform/ui/IndexPath.h"

namespace ovra::platform {

class TableGeometry {
 public:
  struct Section {
    double header = 0;
    double footer = 0;
    std::vector<double> rows;  // heights
  };

  // Replaces everything; top is where the first section starts (the table header's height).
  void reset(std::vector<Section> sections, double top, double bottomExtra);
  // The table header's and footer's heights changed; row heights stay.
  void setTopAndBottom(double top, double bottomExtra);
  void setRowHeight(const IndexPath& path, double height);
  // Several heights with one pass over the offsets; paths outside are skipped.
  void setRowHeights(const std::vector<std::pair<IndexPath, double>>& heights);
  void insertRow(const IndexPath& path, double height);
  // rows: ascending, distinct indices in the section after the insertion, each with its height
  // (heights[i] for rows[i]); one pass over the offsets however many.
  void insertRows(int section, const std::vector<int>& rows, const std::vector<double>& heights);
  void removeRow(const IndexPath& path);
  // rows: ascending, distinct current indices.
  void removeRows(int section, const std::vector<int>& rows);

  int numberOfSections() const { return static_cast<int>(sections_.size()); }
  int numberOfRows(int section) const;
  bool contains(const IndexPath& path) const;
  double contentHeight() const;
  // Row rectangle's vertical extent: (y, height).
  std::pair<double, double> rowSpan(const IndexPath& path) const;
  std::pair<double, double> headerSpan(int section) const;
  std::pair<double, double> footerSpan(int section) const;
  // The row covering y, or none (section -1) for headers, footers, gaps and outside.
  IndexPath rowAt(double y) const;
  // Rows whose extent intersects [top, bottom), in order.
  std::vector<IndexPath> rowsIn(double top, double bottom) const;
  std::vector<int> sectionsIn(double top, double bottom) const;

 private:
  // Offsets from fromSection on; in it, from row fromRow on (the rows before it unchanged).
  void rebuild(std::size_t fromSection, std::size_t fromRow = 0);

  std::vector<Section> sections_;
  // Per section: start offset, and per row: prefix offsets relative to the section start.
  std::vector<double> sectionStart_;
  std::vector<std::vector<double>> rowStart_;
  double top_ = 0;
  double bottomExtra_ = 0;
};

}  // namespace ovra::platform
