// The dimming of the crop grid: fills everything outside the crop rectangle with a
// translucent colour (an even-odd path of the bounds and the rectangle); a new rectangle may
// fade the dimming in.
#pragma once

#include <QColor>
#include <QRectF>

#include "platform/ui/ShapeView.h"

namespace ovra {

class QivGridMaskLayer : public platform::ShapeView {
 public:
  // Names the fade, as the running one is replaced by a new one.
  static constexpr const char* kOpacityAnimationKey = "Qiv_maskLayer_opacityAnimate";

  explicit QivGridMaskLayer(const QRectF& frame = QRectF());

  QColor maskColor() const { return fillColor(); }
  void setMaskColor(const QColor& color);
  void setMaskRect(const QRectF& rect) { setMaskRect(rect, false); }
  // Animated: the dimming fades in from nothing over 0.25 s.
  void setMaskRect(const QRectF& rect, bool animated);
  // The hole of the last mask rectangle set.
  QRectF maskRect() const { return maskRect_; }

 private:
  QRectF maskRect_;
};

}  // namespace ovra
