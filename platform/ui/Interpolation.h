// How animated values move between two states: the straight-line mix of numbers, points,
// sizes and rectangles, colours that fade through clear, transforms that turn through the
// angles between, and paths of the same shape moved point by point. ViewAnimator and the
// animatable properties of views use these; a property of another type brings its own.
#pragma once

#include <vector>

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

namespace ovra::platform {

// fraction 0 gives from, 1 gives to; values outside [0, 1] extrapolate where that means
// anything (numbers, points, sizes).
double interpolate(double from, double to, double fraction);
QPointF interpolate(const QPointF& from, const QPointF& to, double fraction);
QSizeF interpolate(const QSizeF& from, const QSizeF& to, double fraction);
QRectF interpolate(const QRectF& from, const QRectF& to, double fraction);
// An invalid colour is clear: fading from or to it changes only the other colour's alpha.
QColor interpolate(const QColor& from, const QColor& to, double fraction);
// Scale, shear, rotation (the short way round) and translation move separately.
QTransform interpolate(const QTransform& from, const QTransform& to, double fraction);
// Paths with the same elements move point by point; any other pair jumps to `to` at once.
QPainterPath interpolate(const QPainterPath& from, const QPainterPath& to, double fraction);
// Lists of the same length mix element by element; any other pair jumps to `to` at once.
std::vector<double> interpolate(const std::vector<double>& from, const std::vector<double>& to,
                                double fraction);
std::vector<QColor> interpolate(const std::vector<QColor>& from, const std::vector<QColor>& to,
                                double fraction);

}  // namespace ovra::platform
