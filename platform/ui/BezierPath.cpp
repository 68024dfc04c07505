/*
 * Builds vector paths on a QPainterPath and draws or hit-tests them in Qt. The factories for
 * rectangles, ovals, rounded rectangles and arcs fill a new path through the same building methods
 * or through appendArc, which turns circular arcs into cubic curves. Angles are in radians and,
 * with y pointing down, grow clockwise on screen. Line width, caps, joins and fill rule stay
 * outside the path and are applied when pen, fill, stroke or containsPoint runs, so changing them
 * never requires rebuilding the points.
 */
#include "platform/ui/BezierPath.h"

#include <QColor>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace ovra::platform {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// Appends an arc as cubic pieces of at most a quarter turn each, starting at the path's
// current point (which must be the arc's start).
void appendArc(QPainterPath& path, const QPointF& center, double radius, double start,
               double sweep) {
  // The small subtraction absorbs rounding noise: a full turn divides to about 4 and must stay
  // four pieces, not become five. A tiny or zero sweep still gives one piece.
  const int pieces = std::max(1, int(std::ceil(std::fabs(sweep) / (std::numbers::pi / 2) - 1e-9)));
  const double step = sweep / pieces;
  // Handle length, as a fraction of the radius, that makes a cubic follow the arc: about 0.5523
  // for a quarter turn. It takes the sign of step, so the same control point formulas serve
  // counterclockwise sweeps.
  const double k = 4.0 / 3.0 * std::tan(step / 4);
  for (int i = 0; i < pieces; ++i) {
    const double a0 = start + step * i, a1 = a0 + step;
    const QPointF p0 = center + radius * QPointF(std::cos(a0), std::sin(a0));
    const QPointF p3 = center + radius * QPointF(std::cos(a1), std::sin(a1));
    const QPointF c1 = p0 + k * radius * QPointF(-std::sin(a0), std::cos(a0));
    const QPointF c2 = p3 - k * radius * QPointF(-std::sin(a1), std::cos(a1));
    path.cubicTo(c1, c2, p3);
  }
}

}  // namespace

Qt::PenCapStyle toQt(LineCap cap) {
  switch (cap) {
    case LineCap::Round:
      return Qt::RoundCap;
    case LineCap::Square:
      return Qt::SquareCap;
    // Leaves the switch for the shared return, which also covers a value outside the enum.
    case LineCap::Butt:
      break;
  }
  return Qt::FlatCap;
}

Qt::PenJoinStyle toQt(LineJoin join) {
  switch (join) {
    case LineJoin::Round:
      return Qt::RoundJoin;
    case LineJoin::Bevel:
      return Qt::BevelJoin;
    case LineJoin::Miter:
      break;
  }
  // Bevels past the miter limit, where Qt's plain miter would clip.
  return Qt::SvgMiterJoin;
}

Qt::FillRule toQt(FillRule rule) {
  return rule == FillRule::EvenOdd ? Qt::OddEvenFill : Qt::WindingFill;
}

// The corners are taken as given, not normalized: a rectangle with just one negative dimension is
// traced the other way round, which counts under the winding rule when paths are combined.
BezierPath BezierPath::bezierPathWithRect(const QRectF& rect) {
  BezierPath p;
  p.moveToPoint(rect.topLeft());
  p.addLineToPoint(rect.topRight());
  p.addLineToPoint(rect.bottomRight());
  p.addLineToPoint(rect.bottomLeft());
  p.closePath();
  return p;
}

BezierPath BezierPath::bezierPathWithOvalInRect(const QRectF& rect) {
  BezierPath p;
  const QPointF c = rect.center();
  const double rx = rect.width() / 2, ry = rect.height() / 2;
  // A unit circle from the right-hand point, clockwise, stretched to the rectangle.
  QPainterPath unit;
  unit.moveTo(1, 0);
  appendArc(unit, QPointF(0, 0), 1, 0, kTwoPi);
  unit.closeSubpath();
  // Scales by the half sizes, then moves to the center: for a 40 by 20 rectangle at the origin,
  // (1, 0) lands on (40, 10).
  p.path_ = QTransform(rx, 0, 0, ry, c.x(), c.y()).map(unit);
  return p;
}

BezierPath BezierPath::bezierPathWithRoundedRect(const QRectF& rect, double cornerRadius) {
  return bezierPathWithRoundedRect(rect, kRectCornerAllCorners, QSizeF(cornerRadius, cornerRadius));
}

BezierPath BezierPath::bezierPathWithRoundedRect(const QRectF& rect, unsigned corners,
                                                 const QSizeF& radii) {
  // Makes width and height non-negative, so the limit below cannot fall under the clamp's lower
  // bound of 0.
  const QRectF r = rect.normalized();
  const double limit = std::min(r.width(), r.height()) / 2;
  // Corners are circular, so the larger radius serves both directions, capped at half the shorter
  // side to keep neighbors from overlapping. For a 100 by 40 rectangle, radii of 30 and 10 give
  // 20.
  const double radius = std::clamp(std::max(radii.width(), radii.height()), 0.0, limit);
  auto rounded = [&](unsigned corner) { return (corners & corner) ? radius : 0.0; };
  const double tl = rounded(kRectCornerTopLeft), tr = rounded(kRectCornerTopRight);
  const double br = rounded(kRectCornerBottomRight), bl = rounded(kRectCornerBottomLeft);
  const double pi = std::numbers::pi;
  BezierPath p;
  p.moveToPoint({r.left() + tl, r.top()});
  p.addLineToPoint({r.right() - tr, r.top()});
  // Each line ends exactly where the next arc starts, as appendArc requires. A square corner has
  // radius 0 and skips its arc, the line alone reaching the corner.
  if (tr > 0) appendArc(p.path_, {r.right() - tr, r.top() + tr}, tr, -pi / 2, pi / 2);
  p.addLineToPoint({r.right(), r.bottom() - br});
  if (br > 0) appendArc(p.path_, {r.right() - br, r.bottom() - br}, br, 0, pi / 2);
  p.addLineToPoint({r.left() + bl, r.bottom()});
  if (bl > 0) appendArc(p.path_, {r.left() + bl, r.bottom() - bl}, bl, pi / 2, pi / 2);
  p.addLineToPoint({r.left(), r.top() + tl});
  if (tl > 0) appendArc(p.path_, {r.left() + tl, r.top() + tl}, tl, pi, pi / 2);
  p.closePath();
  return p;
}

BezierPath BezierPath::bezierPathWithArcCenter(const QPointF& center, double radius,
                                               double startAngle, double endAngle, bool clockwise) {
  BezierPath p;
  p.addArcWithCenter(center, radius, startAngle, endAngle, clockwise);
  return p;
}

void BezierPath::moveToPoint(const QPointF& point) { path_.moveTo(point); }

void BezierPath::addLineToPoint(const QPointF& point) { path_.lineTo(point); }

void BezierPath::addCurveToPoint(const QPointF& end, const QPointF& controlPoint1,
                                 const QPointF& controlPoint2) {
  path_.cubicTo(controlPoint1, controlPoint2, end);
}

void BezierPath::addQuadCurveToPoint(const QPointF& end, const QPointF& controlPoint) {
  path_.quadTo(controlPoint, end);
}

void BezierPath::addArcWithCenter(const QPointF& center, double radius, double startAngle,
                                  double endAngle, bool clockwise) {
  double sweep = endAngle - startAngle;
  if (clockwise) {
    // Brings a negative sweep into the range above 0 up to a full turn: from 3π/2 to π/2 is -π,
    // which becomes π. Equal angles stay at 0 and draw no arc.
    if (sweep < 0) sweep = std::fmod(sweep, kTwoPi) + kTwoPi;
    sweep = std::min(sweep, kTwoPi);
  } else {
    // The mirror case: a sweep of π/2 asked for counterclockwise becomes -3π/2.
    if (sweep > 0) sweep = std::fmod(sweep, kTwoPi) - kTwoPi;
    sweep = std::max(sweep, -kTwoPi);
  }
  const QPointF start = center + radius * QPointF(std::cos(startAngle), std::sin(startAngle));
  // Either way the current point ends up at the arc's start, which appendArc relies on. In a path
  // that already has content, a straight line joins the two.
  if (isEmpty()) {
    path_.moveTo(start);
  } else {
    path_.lineTo(start);
  }
  if (sweep != 0 && radius > 0) appendArc(path_, center, radius, startAngle, sweep);
}

void BezierPath::closePath() { path_.closeSubpath(); }

// Takes only the other path's geometry; this path keeps its own line style and fill rule.
void BezierPath::appendPath(const BezierPath& other) { path_.addPath(other.path_); }

void BezierPath::removeAllPoints() { path_.clear(); }

// Maps the points alone: lineWidth is not scaled with them.
void BezierPath::applyTransform(const QTransform& transform) { path_ = transform.map(path_); }

bool BezierPath::containsPoint(const QPointF& point) const {
  // Works on a copy because the method is const and the rule is read from the flag at each call.
  QPainterPath filled = path_;
  filled.setFillRule(usesEvenOddFillRule ? Qt::OddEvenFill : Qt::WindingFill);
  return filled.contains(point);
}

// A lineWidth of 0 gives Qt's cosmetic pen, one device pixel wide at any painter scale.
QPen BezierPath::pen(const QColor& color) const {
  QPen pen(color, lineWidth, Qt::SolidLine, toQt(lineCapStyle), toQt(lineJoinStyle));
  pen.setMiterLimit(miterLimit / 2);  // Qt counts the limit in half widths
  return pen;
}

void BezierPath::fill(QPainter& painter, const QColor& color) const {
  QPainterPath filled = path_;
  filled.setFillRule(usesEvenOddFillRule ? Qt::OddEvenFill : Qt::WindingFill);
  // Saving and restoring keeps the antialiasing hint from leaking into the caller's later drawing.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(filled, color);
  painter.restore();
}

void BezierPath::stroke(QPainter& painter, const QColor& color) const {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.strokePath(path_, pen(color));
  painter.restore();
}

}  // namespace ovra::platform
