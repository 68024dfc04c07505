// The crop grid's drawing: the crop rectangle with its thirds and three nested corner
// brackets, stroked in light grey with a soft shadow; a new rectangle may slide into place.
#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>

#include "platform/ui/ShapeView.h"

namespace ovra {

class QivGridLayer : public platform::ShapeView {
 public:
  explicit QivGridLayer(const QRectF& frame = QRectF());

  QRectF gridRect() const { return gridRect_; }
  void setGridRect(const QRectF& rect) { setGridRect(rect, false); }
  // Over 0.25 s when animated; the same rectangle again changes nothing.
  void setGridRect(const QRectF& rect, bool animated);
  QColor gridColor = QColor(216, 216, 216);
  QColor bgColor;  // clear

  // Sets the colours and answers the path of the current rectangle.
  QPainterPath drawGrid();
  // Adds the four corner brackets of rect with arms of length to path.
  static void pathLineDrawingWithPath(QPainterPath& path, const QRectF& rect, double length);

 private:
  QRectF gridRect_;
};

}  // namespace ovra
