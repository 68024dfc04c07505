// Lays out attributed text for the label family: a line limit, the platform's line-break
// and truncation modes, default font, colour and alignment, drawing, character hit testing
// and glyph rectangles. Owned by the label that draws it; re-laid only when inputs change.
#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <memory>
#include <vector>

#include "platform/foundation/Text.h"
#include "platform/ui/AttributedString.h"

class QPainter;
class QTextDocument;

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

  void setText(const AttributedString& text);
  void setStyle(const Style& style);
  const Style& style() const { return style_; }
  // Lays out for width (<= 0: unlimited). Cheap when nothing changed.
  void layout(double width);

  // Size of the laid-out text (lines up to the limit).
  QSizeF usedSize() const { return used_; }
  int lineCount() const { return visibleLines_; }
  bool isTruncated() const { return truncated_; }
  // Draws with the text's top-left at origin.
  void draw(QPainter& painter, const QPointF& origin) const;
  // UTF-16 index of the character under point (layout coordinates), or kNotFound.
  std::size_t characterIndexAt(const QPointF& point) const;
  // Rectangles (layout coordinates) covering the glyphs of range, one per line piece.
  std::vector<QRectF> rectsForRange(TextRange range) const;
  const QTextDocument* document() const { return doc_.get(); }

 private:
  void rebuild();
  // One-line middle or head truncation: the text itself is shortened around its ellipsis.
  void elideInside(double width);
  // No line break inside a bracket pair where words wrap (LineBreaks.h).
  void keepBracketsWhole();
  double lineLimitBottom() const;

  AttributedString text_;
  Style style_;
  std::unique_ptr<QTextDocument> doc_;
  bool dirty_ = true;
  double width_ = -2;
  QSizeF used_;
  int visibleLines_ = 0;
  bool truncated_ = false;
  bool elided_ = false;  // the document holds a shortened copy of the text
  double clipBottom_ = 0;
  QRectF lastLine_;
};

}  // namespace ovra::platform
