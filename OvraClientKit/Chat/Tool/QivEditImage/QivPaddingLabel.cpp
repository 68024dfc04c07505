/*
 * Paints padded text, centred vertically, and redirects touches to button subviews. Drawing goes
 * from draw() to drawTextInRect(), which lays the text out once for the letters and, on a clear
 * background, once more for a contrasting edge beneath them.
 */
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
  // Both layouts share this, so the edge breaks its lines exactly where the letters do.
  auto layOut = [&](platform::TextLayout& layout, const QColor& color) {
    layout.setText(platform::AttributedString(text()));
    layout.setStyle({font(), color, textAlignment(), lineBreakMode(), numberOfLines()});
    layout.layout(inner.width());
  };
  platform::TextLayout layout;
  layOut(layout, textColor());
  // Text 16 high in an inner height of 24 starts 4 points down. Taller text is capped to the inner
  // height, which makes the shift 0 and keeps its first line at the top.
  const double h = std::min(layout.usedSize().height(), inner.height());
  const QPointF origin(inner.x(), inner.y() + (inner.height() - h) / 2);
  painter.save();
  painter.setClipRect(bounds(), Qt::IntersectClip);
  // On the photo itself (no background of its own) the letters get a thin edge of the
  // opposite shade, so white text reads on a white area and dark text on a dark one.
  if (!backgroundColor().isValid() || backgroundColor().alpha() == 0) {
    // White has lightness 255 and gets a dark edge; QColor(43, 43, 43) has 43 and gets a light
    // one.
    const bool light = textColor().lightness() > 128;
    platform::TextLayout edge;
    layOut(edge, light ? QColor(0, 0, 0, 150) : QColor(255, 255, 255, 150));
    constexpr double kEdge = 1.0;
    for (const QPointF offset :
         {QPointF(-kEdge, 0), QPointF(kEdge, 0), QPointF(0, -kEdge), QPointF(0, kEdge)}) {
      edge.draw(painter, origin + offset);
    }
  }
  // Drawn last so the letters cover the four shifted edge copies.
  layout.draw(painter, origin);
  painter.restore();
}

platform::View* QivPaddingLabel::hitTest(const QPointF& point, const platform::TouchEvent* event) {
  platform::View* answer = platform::Label::hitTest(point, event);
  for (platform::View* sub : subviews()) {
    auto* button = dynamic_cast<platform::Button*>(sub);
    if (!button || button->isHidden() || !button->isUserInteractionEnabled()) continue;
    // The point is tested in the button's own coordinates, so a button reaching past the label
    // still gets its touch. The first match wins over the base class's answer.
    if (button->pointInside(convertPointTo(point, button), event)) return button;
  }
  return answer;
}

}  // namespace ovra
