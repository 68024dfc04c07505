/*
 * Mixes two values of the same type by a fraction, building the larger types on the plain number
 * overload. Points, sizes, colours and path elements are mixed component by component. Transforms
 * are split into parts, mixed and put together again. Lists and paths need matching structure,
 * otherwise the target is returned whole.
 */
#include "platform/ui/Interpolation.h"

#include <cmath>
#include <numbers>

namespace ovra::platform {
namespace {

// An affine transform as scale, shear, rotation and translation, so that a rotation
// interpolates through the angles between instead of through a collapsed matrix.
struct TransformParts {
  double sx, sy, shear, angle, dx, dy;
};

// The first matrix row gives the x scale by its length and the angle by its direction. Turning the
// second row back by that angle leaves shear and y scale. sx is never negative, so a mirror shows
// up in sy: scaling by (-1, 1) becomes sx 1, sy -1 and an angle of pi.
TransformParts decompose(const QTransform& m) {
  TransformParts p{};
  p.sx = std::hypot(m.m11(), m.m12());
  p.angle = std::atan2(m.m12(), m.m11());
  const double c = std::cos(p.angle), s = std::sin(p.angle);
  p.shear = m.m21() * c + m.m22() * s;
  p.sy = -m.m21() * s + m.m22() * c;
  p.dx = m.dx();
  p.dy = m.dy();
  return p;
}

// Inverse of decompose for affine matrices; the two formulas must change together. Perspective
// terms are not carried over.
QTransform compose(const TransformParts& p) {
  const double c = std::cos(p.angle), s = std::sin(p.angle);
  return QTransform(p.sx * c, p.sx * s, p.shear * c - p.sy * s, p.shear * s + p.sy * c, p.dx, p.dy);
}

template <class T>
std::vector<T> interpolateList(const std::vector<T>& from, const std::vector<T>& to,
                               double fraction) {
  // Checked first because the loop indexes both lists by the length of to.
  if (from.size() != to.size()) return to;
  std::vector<T> out;
  out.reserve(to.size());
  for (std::size_t i = 0; i < to.size(); ++i) out.push_back(interpolate(from[i], to[i], fraction));
  return out;
}

}  // namespace

double interpolate(double from, double to, double fraction) {
  return from + (to - from) * fraction;
}

QPointF interpolate(const QPointF& from, const QPointF& to, double fraction) {
  return {interpolate(from.x(), to.x(), fraction), interpolate(from.y(), to.y(), fraction)};
}

QSizeF interpolate(const QSizeF& from, const QSizeF& to, double fraction) {
  return {interpolate(from.width(), to.width(), fraction),
          interpolate(from.height(), to.height(), fraction)};
}

QRectF interpolate(const QRectF& from, const QRectF& to, double fraction) {
  return {interpolate(from.topLeft(), to.topLeft(), fraction),
          interpolate(from.size(), to.size(), fraction)};
}

QColor interpolate(const QColor& from, const QColor& to, double fraction) {
  if (!from.isValid() && !to.isValid()) return {};
  QColor a = from, b = to;
  // Borrowing the other colour's channels keeps the hue steady: from invalid to opaque red,
  // halfway is red at half alpha, not a darker red.
  if (!a.isValid()) {
    a = b;
    a.setAlphaF(0);
  }
  if (!b.isValid()) {
    b = a;
    b.setAlphaF(0);
  }
  return QColor::fromRgbF(float(interpolate(a.redF(), b.redF(), fraction)),
                          float(interpolate(a.greenF(), b.greenF(), fraction)),
                          float(interpolate(a.blueF(), b.blueF(), fraction)),
                          float(interpolate(a.alphaF(), b.alphaF(), fraction)));
}

QTransform interpolate(const QTransform& from, const QTransform& to, double fraction) {
  const TransformParts a = decompose(from), b = decompose(to);
  // Both angles come from atan2, so the difference stays within two pi and one correction is
  // enough. From 170 to -170 degrees the turn of -340 becomes 20, passing through 180.
  double turn = b.angle - a.angle;
  // The short way round, as views turn.
  if (turn > std::numbers::pi) turn -= 2 * std::numbers::pi;
  if (turn < -std::numbers::pi) turn += 2 * std::numbers::pi;
  return compose({interpolate(a.sx, b.sx, fraction), interpolate(a.sy, b.sy, fraction),
                  interpolate(a.shear, b.shear, fraction), a.angle + turn * fraction,
                  interpolate(a.dx, b.dx, fraction), interpolate(a.dy, b.dy, fraction)});
}

QPainterPath interpolate(const QPainterPath& from, const QPainterPath& to, double fraction) {
  // Equal counts are needed before the loop may read the same index in both paths.
  if (from.elementCount() != to.elementCount()) return to;
  for (int i = 0; i < to.elementCount(); ++i) {
    if (from.elementAt(i).type != to.elementAt(i).type) return to;
  }
  // Starting from a copy of to keeps its element types and fill rule; only the positions are
  // replaced.
  QPainterPath out = to;
  for (int i = 0; i < to.elementCount(); ++i) {
    const QPointF p = interpolate(QPointF(from.elementAt(i)), QPointF(to.elementAt(i)), fraction);
    out.setElementPositionAt(i, p.x(), p.y());
  }
  return out;
}

std::vector<double> interpolate(const std::vector<double>& from, const std::vector<double>& to,
                                double fraction) {
  return interpolateList(from, to, fraction);
}

std::vector<QColor> interpolate(const std::vector<QColor>& from, const std::vector<QColor>& to,
                                double fraction) {
  return interpolateList(from, to, fraction);
}

}  // namespace ovra::platform
