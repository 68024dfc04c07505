/*
 * Draws a one-point grey outline with no fill and sets its width again whenever the view joins a
 * superview.
 */
#include "OvraClientKit/Chat/Tool/QivEditImage/QivEditSelectedBox.h"

#include <algorithm>
#include <cmath>

namespace ovra {

QivEditSelectedBox::QivEditSelectedBox(const QRectF& frame) : platform::View(frame) {
  setUserInteractionEnabled(true);
  setBackgroundColor(QColor());
  setClipsToBounds(false);
  setBorderWidth(1.0);
  setBorderColor(QColor(151, 151, 151));
}

void QivEditSelectedBox::didMoveToSuperview() {
  platform::View* parent = superview();
  if (!parent) return;
  const QTransform t = parent->transform();
  const double scale = std::sqrt(t.m11() * t.m11() + t.m21() * t.m21());
  // Under a parent scaled by 2 the width becomes 0.5; a shrunken parent keeps 1.0.
  setBorderWidth(1.0 / std::max(1.0, scale));
}

}  // namespace ovra
