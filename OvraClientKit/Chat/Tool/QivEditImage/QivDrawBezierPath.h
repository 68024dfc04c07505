// One freehand stroke of the graffiti layer: the path with its own colour; width, cap and
// join are the path's.
#pragma once

#include <QColor>

#include "platform/ui/BezierPath.h"

namespace ovra {

class QivDrawBezierPath : public platform::BezierPath {
 public:
  QColor color;
};

}  // namespace ovra
