/*
 * Resolves a touch's hit view and converts its stored window locations into a view's coordinates;
 * a null view gives window coordinates.
 */
#include "platform/ui/Touch.h"

#include "platform/ui/View.h"

namespace ovra::platform {

View* Touch::view() const { return view_.data(); }

QPointF Touch::locationInView(const View* view) const {
  return view ? view->convertPointFrom(location_, nullptr) : location_;
}

QPointF Touch::previousLocationInView(const View* view) const {
  return view ? view->convertPointFrom(previous_, nullptr) : previous_;
}

}  // namespace ovra::platform
