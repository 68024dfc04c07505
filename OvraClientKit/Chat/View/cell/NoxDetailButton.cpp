/*
 * Draws a button as a round picture with one elided title line below, both placed from the centre
 * of the bounds, so resizing the button moves them without any layout pass.
 */
#include "OvraClientKit/Chat/View/cell/NoxDetailButton.h"

#include <QPainter>
#include <QPainterPath>

#include "platform/ui/FontAliases.h"

namespace ovra {

NoxDetailButton::NoxDetailButton(const QRectF& frame) : platform::Button(frame) {
  setTitleFont(platform::FontAliases::shared().systemFont(12));
  setTitleColor(Qt::black);
}

QRectF NoxDetailButton::imageRect() const {
  // In an 80 x 90 button the centre is (40, 45): the picture starts at (15, 20) and the title
  // strip at (15, 70).
  const QPointF c = bounds().center();
  return QRectF(c.x() - 25, c.y() - 25, 50, 50);
}

QRectF NoxDetailButton::titleRect() const {
  const QRectF image = imageRect();
  return QRectF(image.left(), image.bottom(), 50, 20);
}

void NoxDetailButton::draw(QPainter& painter) {
  const platform::Image image = currentImage();
  const QRectF target = imageRect();
  if (!image.isNull()) {
    painter.save();
    QPainterPath round;
    round.addEllipse(target);
    // Intersecting keeps the clip the painter came with; the restore drops clip and dimming before
    // the title is drawn.
    painter.setClipPath(round, Qt::IntersectClip);
    if (isHighlighted()) painter.setOpacity(painter.opacity() * 0.6);
    image.draw(painter, target);
    painter.restore();
  }
  const QString title = currentTitle();
  if (title.isEmpty()) return;
  painter.setFont(titleFont());
  painter.setPen(titleColorForState(state()));
  const QRectF strip = titleRect();
  painter.drawText(
      strip, Qt::AlignCenter | Qt::TextSingleLine,
      painter.fontMetrics().elidedText(title, Qt::ElideRight, static_cast<int>(strip.width())));
}

}  // namespace ovra
