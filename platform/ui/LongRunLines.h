// Lays the lines of a QTextLayout out in time linear in its text. Qt's word wrapping reads
// the rest of a run with no break opportunity for every line it fills from inside it, before
// it falls back to breaking anywhere; a line that begins inside such a run while the rest is
// still wider than the line is given that fallback at once, every other line wraps at words
// as Qt's does, so the lines are the same. Used by TextLayout (plain text) and TextBlock for
// the lines they lay out themselves.
//
//   QTextLayout layout(text, font);
//   layout.setTextOption(wrapAtWords);
//   LongRunLines::layOut(layout, width, [&](QTextLine& line) { line.setPosition({0, y}); ... });
#pragma once

#include <functional>

class QTextLayout;
class QTextLine;

namespace ovra::platform {

class LongRunLines {
 public:
  // Lays layout out (beginLayout to endLayout) in lines width wide; place is called with each
  // line once it has its width and characters.
  static void layOut(QTextLayout& layout, double width,
                     const std::function<void(QTextLine&)>& place);
};

}  // namespace ovra::platform
