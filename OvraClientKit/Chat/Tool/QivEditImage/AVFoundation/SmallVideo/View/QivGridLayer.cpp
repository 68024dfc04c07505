/*
 * Builds the crop grid as a single path, from gridRect_, and hands it to the shape view.
 * setGridRect stores the rectangle, has drawGrid set the colours and compute the path, then
 * applies that path at once or inside an animation.
 */
#include "OvraClientKit/Chat/Tool/QivEditImage/AVFoundation/SmallVideo/View/QivGridLayer.h"

#include <chrono>

namespace ovra {

QivGridLayer::QivGridLayer(const QRectF& frame) : platform::ShapeView(frame) {
  setUserInteractionEnabled(false);
  setShadowColor(Qt::black);
  setShadowRadius(3);
  setShadowOffset(QPointF(0, 0));
  setShadowOpacity(0.5);
}

void QivGridLayer::setGridRect(const QRectF& rect, bool animated) {
  // As the colours are applied in drawGrid, a changed gridColor or bgColor shows only with the
  // next different rectangle.
  if (rect == gridRect_) return;
  gridRect_ = rect;
  const QPainterPath next = drawGrid();
  if (animated) {
    platform::View::animate(std::chrono::milliseconds(250), [this, next] { setPath(next); });
    return;
  }
  platform::View::performWithoutAnimation([this, next] { setPath(next); });
}

QPainterPath QivGridLayer::drawGrid() {
  setFillColor(bgColor);
  setStrokeColor(gridColor);
  const QRectF g = gridRect_;
  QPainterPath path;
  // Four lines each way, borders included: x 20 and width 300 give 20, 120, 220 and 320.
  for (int k = 0; k <= 3; ++k) {
    const double x = g.x() + k * g.width() / 3;
    path.moveTo(x, g.y());
    path.lineTo(x, g.y() + g.height());
  }
  for (int k = 0; k <= 3; ++k) {
    const double y = g.y() + k * g.height() / 3;
    path.moveTo(g.x(), y);
    path.lineTo(g.x() + g.width(), y);
  }
  // The arm grows as fast as its corner moves out, so all three brackets end level: -1 + 16, -2 +
  // 17 and -3 + 18 are each 15 past the corner.
  for (int i = 0; i < 3; ++i) {
    const double out = 1 + i;
    pathLineDrawingWithPath(path, g.adjusted(-out, -out, out, out), 16 + i);
  }
  return path;
}

void QivGridLayer::pathLineDrawingWithPath(QPainterPath& path, const QRectF& r, double l) {
  path.moveTo(r.left(), r.top() + l);
  path.lineTo(r.left(), r.top());
  path.lineTo(r.left() + l, r.top());
  path.moveTo(r.right() - l, r.top());
  path.lineTo(r.right(), r.top());
  path.lineTo(r.right(), r.top() + l);
  path.moveTo(r.right(), r.bottom() - l);
  path.lineTo(r.right(), r.bottom());
  path.lineTo(r.right() - l, r.bottom());
  path.moveTo(r.left() + l, r.bottom());
  path.lineTo(r.left(), r.bottom());
  path.lineTo(r.left(), r.bottom() - l);
}

}  // namespace ovra
