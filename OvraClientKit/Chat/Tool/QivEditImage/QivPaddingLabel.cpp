#include "OvraClientKit/Chat/Tool/QivEditImage/QivPaddingLabel.h"

#include <QPainter>

#include "platform/ui/AttributedString.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextLayout.h"

namespace ovra {

QivPaddingLabel::QivPaddingLabel(const QRectF& frame) : platform::Label(frame) {}

void QivPaddingLabel::setTextPadding(const platform::EdgeInsets& padding) {
  textPadding_ = padding;
  setNeedsLayout();
  setNeedsDisplay();
}

void QivPaddingLabel::draw(QPainter& painter) { drawTextInRect(painter, bounds()); }

void QivPaddingLabel::drawTextInRect(QPainter& painter, const QRectF& rect) {
  if (text().isEmpty()) return;
  const platform::EdgeInsets& p = textPadding_;
  const QRectF inner(rect.x() + p.left, rect.y() + p.top, rect.width() - p.left - p.right,
                     rect.height() - p.top - p.bottom);
  platform::TextLayout layout;
  layout.setText(platform::AttributedString(text()));
  layout.setStyle({font(), textColor(), textAlignment(), lineBreakMode(), numberOfLines()});
  layout.layout(inner.width());
  const double h = std::min(layout.usedSize().height(), inner.height());
  painter.save();
  painter.setClipRect(bounds(), Qt::IntersectClip);
  layout.draw(painter, QPointF(inner.x(), inner.y() + (inner.height() - h) / 2));
  painter.restore();
}

platform::View* QivPaddingLabel::hitTest(const QPointF& point, const platform::TouchEvent* event) {
  platform::View* answer = platform::Label::hitTest(point, event);
  for (platform::View* sub : subviews()) {
    auto* button = dynamic_cast<platform::Button*>(sub);
    if (!button || button->isHidden() || !button->isUserInteractionEnabled()) continue;
    if (button->pointInside(convertPointTo(point, button), event)) return button;
  }
  return answer;
}

}  // namespace ovra
