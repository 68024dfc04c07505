// Lays out attributed text for the label family: a line limit, the platform's line-break
// and truncation modes, default font, colour and alignment, drawing, character hit testing
// and glyph rectangles. Owned by the label that draws it, or made once by a layout model and
// shared (const) with whichever label shows it; re-laid only when inputs change.
#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "platform/foundation/Text.h"
#include "platform/ui/AttributedString.h"
#include "platform/ui/LongRunBreaks.h"

class QPainter;
class QTextDocument;
class QTextLayout;
class QTextOption;
class QTextTable;

namespace ovra::platform {

class TextLayout {
 public:
  struct Style {
    QFont font;
    QColor color = Qt::black;
    TextAlignment alignment = TextAlignment::Natural;
    LineBreakMode lineBreakMode = LineBreakMode::TruncateTail;
    int numberOfLines = 1;  // 0: unlimited
  };

  TextLayout();
  ~TextLayout();

  void setText(AttributedString text);
  // Text in the style's font and colour alone: laid out and drawn as lines of its own,
  // without a document, several times faster (labels showing plain text).
  void setPlainText(const QString& text);
  const AttributedString& text() const;
  void setStyle(const Style& style);
  const Style& style() const { return style_; }
  // Lays out for width (<= 0: unlimited). Cheap when nothing changed. One line in a width lays
  // out only what it can show, so a long text costs what shows of it.
  void layout(double width);
  // The width last laid out for (<= 0: unlimited); meaningless before the first layout.
  double width() const { return width_; }
  // Whether drawing this layout in a box width wide (<= 0: unlimited), shifted by
  // offsetForWidth, shows what laying it out for that width would. True for the laid-out
  // width, and for any width from the text's used width up to the laid-out width: greedy
  // wrapping breaks there just the same, and centred or right-aligned lines move as one.
  bool fitsWidth(double width) const;
  // How far right lines laid out for width() sit when shown in a box width wide.
  double offsetForWidth(double width) const;

  // Size of the laid-out text (lines up to the limit).
  QSizeF usedSize() const { return used_; }
  int lineCount() const { return visibleLines_; }
  // The UTF-16 range of each visible line, in order, within laidOutText().
  std::vector<TextRange> lineRanges() const;
  // The characters laid out: the text, or the copy of it shortened or cut for the width (the
  // breaks a run longer than a line gets are not among them: LongRunBreaks).
  QString laidOutText() const;
  bool isTruncated() const { return truncated_; }
  // Draws with the text's top-left at origin.
  void draw(QPainter& painter, const QPointF& origin) const;
  // Where draw puts the ellipsis of a truncated text (layout coordinates), empty when it draws
  // none: after the last whole grapheme that leaves it room. What lies under it and right of it
  // on the last line is not drawn.
  QRectF ellipsisRect() const;
  // UTF-16 index of the character under point (layout coordinates), or kNotFound.
  std::size_t characterIndexAt(const QPointF& point) const;
  // Rectangles (layout coordinates) covering the glyphs of range, one per line piece.
  std::vector<QRectF> rectsForRange(TextRange range) const;
  // The pieces (layout coordinates) of ranges, in text order and apart, on the lines that
  // reach from top to bottom, each with the index of its range: one walk over the lines.
  // The characters of the lines that reach from top to bottom (layout coordinates): from the
  // first one's first to the last one's end.
  TextRange charactersBetween(double top, double bottom) const;
  std::vector<std::pair<std::size_t, QRectF>> rectsBetween(
      double top, double bottom, const std::vector<TextRange>& ranges) const;
  // The laid-out document (null for plain text); a run longer than a line holds breaks of its
  // own there, which no index this layout gives or takes counts.
  const QTextDocument* document() const { return doc_; }
  // The laid-out lines of plain text (null for a document).
  const QTextLayout* lines() const { return lines_.get(); }
  // About how many bytes of memory the layout holds: its text, the shaped glyphs of every
  // character (Qt keeps them for drawing: 35 to 61 bytes a UTF-16 unit, measured, the more
  // the more often the script changes), its lines and its own objects. Cheap.
  std::size_t approximateBytes() const;

 private:
  bool laidOut() const { return doc_ || lines_; }
  QTextOption textOption() const;
  bool wrapsAtWords() const;
  // The breaks the document's runs longer than a line need in width (shown: its characters
  // as laid out, brackets kept whole). Plain lines break them without (LongRunLines).
  LongRunBreaks longRunBreaks(const QString& shown, double width) const;
  // Between the text's indices and the laid-out characters.
  std::size_t laidOutIndex(std::size_t index) const;
  TextRange laidOutRange(TextRange range) const;
  std::size_t textOffset(std::size_t laidOut) const;
  // The document, or the plain lines, laid out for width.
  void layOutDocument(double width, bool changed);
  void layOutPlain(double width);
  void breakPlainLines(const QString& text, const QTextOption& option, double width);
  // The tables drawn past width for widths of their own, and those widths given up so that
  // they fit it.
  std::vector<QTextTable*> tablesWiderThan(double width) const;
  void fitTablesIn(double width);
  // The right edge of the frames (tables) that begin above bottom, in document coordinates.
  double framesRight(double bottom) const;
  // Visits every line with the top-left of its paragraph and the paragraph's first character
  // until visit returns false.
  template <class Visit>
  void forEachLine(Visit visit) const;
  // The same for about the lines between top and bottom (those of a table around them whole),
  // so a point costs the lines near it rather than every line above it.
  template <class Visit>
  void forEachLineBetween(double top, double bottom, Visit visit) const;
  // The same from the line holding the character at index on, in text order.
  template <class Visit>
  void forEachLineFromIndex(std::size_t index, Visit visit) const;
  void rebuild(double width, bool brackets, LongRunBreaks breaks);
  // The document's width for width (<= 0: unlimited); Qt lays it out again only when it changes.
  void setTextWidth(double width);
  // A one-line layout lays out and draws only what its width can show: the text's beginning
  // and, when it truncates in the middle or at the head, its end, each the first of beginnings
  // (ends) twice as long each time that is wider than the line, or holds a line break.
  bool cutsToWidth(double width) const { return style_.numberOfLines == 1 && width > 0; }
  QString plainShownInWidth(const QString& text, double width, bool keepEnd) const;
  // Text's beginning (and end) for width, or false when the whole text is no longer.
  bool documentShownInWidth(double width, bool keepEnd, AttributedString& shown) const;
  // One-line middle or head truncation: the text itself is shortened around its ellipsis.
  void elideInside(double width);
  // No line break inside a bracket pair where words wrap (LineBreaks.h).
  void keepBracketsWhole();
  // Qt breaks after an inline picture even before closing punctuation: such a line ends one
  // character earlier, so the picture goes down with the mark.
  void keepPicturesWithClosingMarks(double width);
  double lineLimitBottom() const;
  // Where the ellipsis goes once laid out (ellipsisRect).
  QRectF placeEllipsis() const;
  // The x of the last grapheme boundary of the last visible line at or left of limit.
  double lastLineBoundaryBefore(double limit) const;

  mutable AttributedString text_;  // for plain text, made when first asked for
  QString plainText_;
  bool plain_ = false;
  mutable bool plainTextMade_ = false;
  Style style_;
  std::unique_ptr<QTextLayout> lines_;  // plain text
  // What is laid out: the text's own document, or copy_ when the layout changes characters.
  QTextDocument* doc_ = nullptr;
  std::unique_ptr<QTextDocument> copy_;
  bool dirty_ = true;
  double width_ = -2;
  QSizeF used_;
  int visibleLines_ = 0;
  bool truncated_ = false;
  bool fitsTables_ = false;    // laid out in a copy: its tables' set widths may be changed
  bool tablesFitted_ = false;  // the copy's tables were fitted to width_ only
  bool elided_ = false;        // what is laid out is a shortened copy of the text
  bool cut_ = false;           // what is laid out is the beginning (and end) of the text for width_
  LongRunBreaks breaks_;       // in the laid-out document, for width_
  double clipBottom_ = 0;
  QRectF lastLine_;
  int lastLineBlock_ = 0;  // the position of the last visible line's paragraph
  int lastLineNumber_ = 0;
  QRectF ellipsisRect_;
};

}  // namespace ovra::platform
