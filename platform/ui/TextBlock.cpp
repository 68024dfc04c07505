#include "platform/ui/TextBlock.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "platform/ui/FontAliases.h"

namespace ovra::platform {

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

QSizeF TextBlock::sizeThatFits(const QSizeF& size) const {
  QFontMetricsF metrics(font_);
  double maxWidth = std::max(1.0, size.width() - insets_.left - insets_.right);
  QRectF r =
      metrics.boundingRect(QRectF(0, 0, maxWidth, 1e6), Qt::TextWordWrap | alignment_, text_);
  return QSizeF(std::ceil(r.width()) + insets_.left + insets_.right,
                std::ceil(r.height()) + insets_.top + insets_.bottom);
}

void TextBlock::draw(QPainter& painter) {
  if (text_.isEmpty()) return;
  painter.setFont(font_);
  painter.setPen(color_);
  painter.drawText(insets_.inset(bounds()), Qt::TextWordWrap | alignment_, text_);
}

std::string TextBlock::debugDescription() const { return "text=\"" + text_.toStdString() + "\""; }

}  // namespace ovra::platform
