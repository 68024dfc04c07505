// Small geometry value types of the view layer that Qt has no direct equivalent for.
// Points, sizes and rectangles are QPointF, QSizeF and QRectF (points, not pixels).
#pragma once

#include <QRectF>

namespace ovra::platform {

// Insets from each edge, in the platform's order (top, left, bottom, right).
struct EdgeInsets {
  double top = 0;
  double left = 0;
  double bottom = 0;
  double right = 0;

  bool operator==(const EdgeInsets&) const = default;
  bool isZero() const { return top == 0 && left == 0 && bottom == 0 && right == 0; }
  // rect shrunk by the insets (grown by negative ones).
  QRectF inset(const QRectF& rect) const { return rect.adjusted(left, top, -right, -bottom); }
};

}  // namespace ovra::platform
