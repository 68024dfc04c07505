// Length along a path and the part of a path between two fractions of its length, as shape
// views stroke from strokeStart to strokeEnd. Curves keep their shape: a piece of a cubic is
// itself a cubic (split at the curve parameter that the length asks for).
#pragma once

#include <QPainterPath>

namespace ovra::platform {

// Sum of the lengths of every subpath (moves between them count nothing).
double pathLength(const QPainterPath& path);
// The part from start to end (fractions of pathLength, clamped to [0, 1]); empty when
// end <= start, the path itself when they span all of it.
QPainterPath trimPath(const QPainterPath& path, double start, double end);

}  // namespace ovra::platform
