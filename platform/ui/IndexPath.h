// A row (or item) position in a sectioned list: section, then row. Value type, ordered.
#pragma once

#include <compare>

namespace ovra::platform {

struct IndexPath {
  int section = 0;
  int row = 0;

  // The same position named as a collection item.
  int item() const { return row; }
  static IndexPath forRow(int row, int section) { return {section, row}; }
  static IndexPath forItem(int item, int section) { return {section, item}; }

  friend auto operator<=>(const IndexPath&, const IndexPath&) = default;
  friend bool operator==(const IndexPath&, const IndexPath&) = default;
};

}  // namespace ovra::platform
