// One painted cell or brush stamp of a mosaic stroke: where it is drawn, its colour (invalid
// draws clear) and, for a stamp, the brush picture's name.
#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>

namespace ovra {

class QivMosaicPointElement {
 public:
  QivMosaicPointElement() = default;
  QivMosaicPointElement(const QRectF& r, const QColor& c, const QString& image = QString())
      : rect(r), color(c), imageName(image) {}
  virtual ~QivMosaicPointElement() = default;
  QivMosaicPointElement(const QivMosaicPointElement&) = default;
  QivMosaicPointElement& operator=(const QivMosaicPointElement&) = default;

  QRectF rect;
  QColor color;
  // Empty for a square cell.
  QString imageName;

  // The brush picture in the element's colour, made once when first drawn.
  mutable QImage tinted;
};

}  // namespace ovra
