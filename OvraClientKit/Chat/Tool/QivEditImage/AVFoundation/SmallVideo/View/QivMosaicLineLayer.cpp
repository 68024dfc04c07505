/*
 * Draws the elements of one stroke in their order, later ones on top. An element without an image
 * name is a filled square; the others go through tintedBrush, whose result is kept in the element
 * so that redrawing does not load and tint the picture again.
 */
#include "OvraClientKit/Chat/Tool/QivEditImage/AVFoundation/SmallVideo/View/QivMosaicLineLayer.h"

#include <QPainter>

#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "platform/ui/Image.h"

namespace ovra {

QivMosaicLineLayer::QivMosaicLineLayer(const QRectF& frame) : platform::View(frame) {
  setBackgroundColor(QColor());
  setUserInteractionEnabled(false);
}

QImage QivMosaicLineLayer::tintedBrush(const QString& imageName, const QColor& colour) {
  const platform::Image brush = kitUtils::kitImage(imageName.toStdString());
  if (brush.isNull()) return QImage();
  // The picture's shape (its alpha) filled with one colour.
  QImage out = brush.uprightPixels().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter p(&out);
  // SourceIn keeps the picture's alpha and takes the fill's colour: under opaque red, a pixel of
  // alpha 128 turns red at alpha 128 and a clear one stays clear.
  p.setCompositionMode(QPainter::CompositionMode_SourceIn);
  p.fillRect(out.rect(), colour.isValid() ? colour : QColor(Qt::transparent));
  return out;
}

void QivMosaicLineLayer::draw(QPainter& painter) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  for (const auto& element : elementArray) {
    if (!element) continue;
    if (element->imageName.isEmpty()) {
      if (element->color.isValid()) painter.fillRect(element->rect, element->color);
      continue;
    }
    // A later change of the element's colour or name does not show while tinted holds a picture. A
    // failed load stays null and is tried again at the next draw.
    if (element->tinted.isNull()) element->tinted = tintedBrush(element->imageName, element->color);
    // A brush picture that cannot be loaded draws nothing.
    if (!element->tinted.isNull()) painter.drawImage(element->rect, element->tinted);
  }
  painter.restore();
}

}  // namespace ovra
