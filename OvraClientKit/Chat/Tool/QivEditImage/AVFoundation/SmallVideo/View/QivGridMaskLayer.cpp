/*
 * Dims the view around a hole by filling a path of two rectangles, which works only with the
 * even-odd rule that setMaskColor sets along with the colour.
 */
#include "OvraClientKit/Chat/Tool/QivEditImage/AVFoundation/SmallVideo/View/QivGridMaskLayer.h"

#include <QPainterPath>
#include <chrono>

namespace ovra {

QivGridMaskLayer::QivGridMaskLayer(const QRectF& frame) : platform::ShapeView(frame) {
  setUserInteractionEnabled(false);
}

void QivGridMaskLayer::setMaskColor(const QColor& color) {
  setFillColor(color);
  setFillRule(platform::FillRule::EvenOdd);
}

void QivGridMaskLayer::setMaskRect(const QRectF& rect, bool animated) {
  maskRect_ = rect;
  QPainterPath path;
  // Points inside both rectangles count twice and stay clear; a rect equal to the bounds therefore
  // removes all dimming.
  path.addRect(bounds());
  path.addRect(rect);
  // The fade running now gives way to the new one.
  removeAllAnimations();
  platform::View::performWithoutAnimation([&] {
    setPath(path);
    setAlpha(animated ? 0 : 1);
  });
  if (animated) platform::View::animate(std::chrono::milliseconds(250), [this] { setAlpha(1); });
}

}  // namespace ovra
