/*
 * Fills the layout line by line, settling the wrap mode before each line gets its width. The
 * caller's option is the default; a line that starts inside a run found by LongRunBreaks may get
 * WrapAnywhere instead. One iterator moves through the runs together with the lines.
 */
#include "platform/ui/LongRunLines.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <QTextOption>
#include <vector>

#include "platform/ui/LongRunBreaks.h"

namespace ovra::platform {

void LongRunLines::layOut(QTextLayout& layout, double width,
                          const std::function<void(QTextLine&)>& place) {
  const QTextOption atWords = layout.textOption();
  std::vector<LongRunBreaks::Run> runs;
  const QString text = layout.text();
  const QFont font = layout.font();
  if (atWords.wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere) {
    runs = LongRunBreaks::longRuns(text, width, [&font](qsizetype) { return font; });
  }
  QTextOption anywhere = atWords;
  anywhere.setWrapMode(QTextOption::WrapAnywhere);
  const QFontMetricsF metrics(font);
  auto run = runs.begin();
  bool breakingAnywhere = false;
  qsizetype lastLength = 0;  // of the line before, when it broke inside a run
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    // Line starts only grow, so a run that ended at or before this one can be dropped for good.
    const qsizetype from = line.textStart();
    while (run != runs.end() && run->to <= from) ++run;
    const bool inside = run != runs.end() && run->from <= from &&
                        LongRunBreaks::restIsWider(text, from, run->to, metrics, width, lastLength);
    // The wrap mode is read as each line is laid out.
    if (inside != breakingAnywhere) {
      layout.setTextOption(inside ? anywhere : atWords);
      breakingAnywhere = inside;
    }
    line.setLineWidth(width);
    lastLength = inside ? line.textLength() : 0;
    place(line);
  }
  layout.endLayout();
  // The last line may have been laid in the other mode; the caller's option is put back.
  if (breakingAnywhere) layout.setTextOption(atWords);
}

}  // namespace ovra::platform
