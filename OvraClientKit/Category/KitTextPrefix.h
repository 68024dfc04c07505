// The beginning of a styled text that fits a number of UTF-16 units, as a reader expects it:
// cut between two characters (never inside a surrogate pair, a joined emoji or a letter and
// its accents) and not on an empty line; in a table, the rows and cells before the cut stay
// whole, the cell it falls in keeps its text up to it and the rest of that row stays as
// empty cells. Used by KitTextEngine::capUnits for every row text past the row's cap.
//
//   if (KitTextPrefix::keep(text, 10000)) showCutNotice();
#pragma once

#include <cstddef>

#include "platform/ui/AttributedString.h"

namespace ovra {

class KitTextPrefix {
 public:
  // Keeps the longest such beginning of text that is at most maxUnits long (the marks of its
  // table cells included); true when it cut. A first character longer than maxUnits is cut
  // between its code points, so something shows.
  static bool keep(platform::AttributedString& text, std::size_t maxUnits);
};

}  // namespace ovra
