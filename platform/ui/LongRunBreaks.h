// Break opportunities of its own for a run of text that has none and is wider than a line (a
// long number, one long word, a row of quotation marks). Qt's line breaker reads the rest of
// such a run again for every line it fills, so a run costs the square of its length; with a
// zero-width space after each character past a first piece wider than any line, every line
// costs what it holds. The run still starts a line of its own and fills each line to the
// width, as it wrapped before; runs that fit a line are left as they are. Made for one width
// by whoever wraps a document and kept with what it laid out.
//
//   const LongRunBreaks breaks = LongRunBreaks::find(doc->toRawText(), width, fontAt);
//   breaks.insertInto(*doc);  doc->setTextWidth(width);   // laid out in time linear in text
//   qsizetype index = breaks.fromLaidOut(line.textStart());  // back in the text's indices
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QString>
#include <functional>
#include <vector>

class QTextDocument;

namespace ovra::platform {

class LongRunBreaks {
 public:
  // The font the character at an index of the text is drawn in.
  using FontAt = std::function<QFont(qsizetype)>;
  // A run of text with no break opportunity that is wider than a line (and a line height
  // more, for the shaping a measure cannot see): from..to, whose beginning up to first is.
  struct Run {
    qsizetype from;
    qsizetype to;
    qsizetype first;
  };

  // The runs of text wider than lines width wide. Paragraph, line and frame separators, tabs
  // and inline objects end a run as spaces do.
  static std::vector<Run> longRuns(const QString& text, double width, const FontAt& fontAt);
  // Whether text from from on, up to the end of its run to, is wider than width and a line
  // height of metrics more; reads about twice as many units as guess (a line's), or fewer.
  static bool restIsWider(const QString& text, qsizetype from, qsizetype to,
                          const QFontMetricsF& metrics, double width, qsizetype guess = 0);

  // The breaks text needs in lines width wide (none when width <= 0).
  static LongRunBreaks find(const QString& text, double width, const FontAt& fontAt);

  bool empty() const { return before_.empty(); }
  bool operator==(const LongRunBreaks& other) const = default;

  // A zero-width space before each break position of doc, whose characters are the text's;
  // each takes the format of the character after it.
  void insertInto(QTextDocument& doc) const;
  // The laid-out text without its breaks.
  QString removedFrom(const QString& laidOut) const;
  // Where the character at index of the text is in the laid-out text.
  qsizetype toLaidOut(qsizetype index) const;
  // The text's index of a position between laid-out characters (a break stands for the
  // character after it).
  qsizetype fromLaidOut(qsizetype position) const;
  // Whether the laid-out character at position is one of the breaks.
  bool isBreak(qsizetype position) const;

 private:
  std::vector<qsizetype> before_;  // positions of the text, ascending, each with a break before it
  // Each run that holds breaks, and whether it is drawn unshaped.
  struct Span {
    qsizetype from;
    qsizetype to;
    bool unshaped;
    bool operator==(const Span& other) const = default;
  };
  std::vector<Span> spans_;
};

}  // namespace ovra::platform
