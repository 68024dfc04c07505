/*
 * Translates the kit's touch-area calls into the button's enlarged edge and computes the resulting
 * rectangle.
 */
#include "OvraClientKit/Category/ButtonEnlargeEdge.h"

#include "platform/ui/Button.h"

namespace ovra::kit::buttonext {

void setEnlargeEdge(platform::Button& button, double size) { button.setEnlargedEdge(size); }

void setEnlargeEdgeWithTop(platform::Button& button, double top, double right, double bottom,
                           double left) {
  // The parameters run top, right, bottom, left, but EdgeInsets takes top, left, bottom, right.
  button.setEnlargedEdge(platform::EdgeInsets{top, left, bottom, right});
}

QRectF enlargedRect(const platform::Button& button) {
  const QRectF b = button.bounds();
  const auto edge = button.enlargedEdge();
  if (!edge) return b;
  return b.adjusted(-edge->left, -edge->top, edge->right, edge->bottom);
}

}  // namespace ovra::kit::buttonext
