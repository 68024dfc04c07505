/*
 * Measures and draws wrapped text in one of two ways: with a fixed line height it positions the
 * lines of a QTextLayout itself, otherwise it leaves wrapping and spacing to Qt's rectangle text
 * calls. sizeThatFits and draw must pick the same way and pass the text through keepBracketsWhole
 * alike, or the measured size would not match what is drawn.
 */
#include "platform/ui/TextBlock.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>

#include "platform/ui/FontAliases.h"
#include "platform/ui/LineBreaks.h"
#include "platform/ui/LongRunLines.h"

namespace ovra::platform {
namespace {

// Lays text out in lines of lineHeight within width; returns the widest line.
double layOutLines(QTextLayout& layout, double width, double lineHeight, Qt::Alignment alignment) {
  // Only the horizontal part goes to the layout; draw applies the vertical part by moving the
  // whole block.
  QTextOption option(alignment & Qt::AlignHorizontal_Mask);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  double widest = 0;
  int index = 0;
  LongRunLines::layOut(layout, width, [&](QTextLine& line) {
    line.setPosition(QPointF(0, index * lineHeight + (lineHeight - line.height()) / 2));
    widest = std::max(widest, line.naturalTextWidth());
    ++index;
  });
  return widest;
}

}  // namespace

TextBlock::TextBlock(const QString& text, const QRectF& frame)
    : View(frame), text_(text), font_(FontAliases::shared().systemFont(14)) {
  setUserInteractionEnabled(false);
}

void TextBlock::setText(const QString& text) {
  text_ = text;
  setNeedsDisplay();
}

void TextBlock::setFont(const QFont& font) {
  font_ = font;
  setNeedsDisplay();
}

void TextBlock::setTextColor(const QColor& color) {
  color_ = color;
  setNeedsDisplay();
}

void TextBlock::setAlignment(Qt::Alignment alignment) {
  alignment_ = alignment;
  setNeedsDisplay();
}

void TextBlock::setInsets(const EdgeInsets& insets) {
  insets_ = insets;
  setNeedsDisplay();
}

void TextBlock::setLineHeight(double lineHeight) {
  // A negative height becomes 0, which selects the font's own spacing.
  lineHeight_ = std::max(0.0, lineHeight);
  setNeedsDisplay();
}

QSizeF TextBlock::sizeThatFits(const QSizeF& size) const {
  QFontMetricsF metrics(font_);
  // Insets wider than the offered size would give a negative width, so at least 1 is left to wrap
  // in.
  double maxWidth = std::max(1.0, size.width() - insets_.left - insets_.right);
  if (lineHeight_ > 0) {
    QTextLayout layout(linebreaks::keepBracketsWhole(text_), font_);
    const double widest = layOutLines(layout, maxWidth, lineHeight_, alignment_);
    // Rounded up so that the text still fits when drawn at this size: a widest line of 80.2 with
    // insets of 10 on both sides gives 101, which leaves 81.
    return QSizeF(std::ceil(widest) + insets_.left + insets_.right,
                  layout.lineCount() * lineHeight_ + insets_.top + insets_.bottom);
  }
  // The height of 1e6 is only ample room. Vertical alignment may move the result within it, so
  // just its width and height are used.
  QRectF r = metrics.boundingRect(QRectF(0, 0, maxWidth, 1e6), Qt::TextWordWrap | alignment_,
                                  linebreaks::keepBracketsWhole(text_));
  return QSizeF(std::ceil(r.width()) + insets_.left + insets_.right,
                std::ceil(r.height()) + insets_.top + insets_.bottom);
}

void TextBlock::draw(QPainter& painter) {
  if (text_.isEmpty()) return;
  painter.setFont(font_);
  painter.setPen(color_);
  if (lineHeight_ > 0) {
    const QRectF area = insets_.inset(bounds());
    QTextLayout layout(linebreaks::keepBracketsWhole(text_), font_);
    layOutLines(layout, area.width(), lineHeight_, alignment_);
    const double height = layout.lineCount() * lineHeight_;
    double top = area.top();
    // Text taller than the area overflows equally at both ends: three lines of 24 in an area of 40
    // start 16 above it.
    if (alignment_ & Qt::AlignVCenter) top += (area.height() - height) / 2;
    if (alignment_ & Qt::AlignBottom) top += area.height() - height;
    layout.draw(&painter, QPointF(area.left(), top));
    return;
  }
  painter.drawText(insets_.inset(bounds()), Qt::TextWordWrap | alignment_,
                   linebreaks::keepBracketsWhole(text_));
}

std::string TextBlock::debugDescription() const { return "text=\"" + text_.toStdString() + "\""; }

}  // namespace ovra::platform
