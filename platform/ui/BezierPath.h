// A path of lines, curves and arcs in points with the way it is stroked (line width, cap,
// join, miter limit) and filled (fill rule), as the platform's Bézier path: what
// shape views draw, what screens draw with in draw(), and what the photo editor's strokes keep.
// A value type over QPainterPath; angles are radians, measured clockwise from +x on screen
// (y grows downwards), so a clockwise arc runs with growing angles.
//
//   auto ring = BezierPath::bezierPathWithArcCenter({37.5, 37.5}, 36, -M_PI / 2, 3 * M_PI / 2,
//                                                   /*clockwise=*/true);
//   shape->setPath(ring.path());
#pragma once

#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

class QColor;
class QPainter;

namespace ovra::platform {

enum class LineCap { Butt, Round, Square };
enum class LineJoin { Miter, Round, Bevel };
enum class FillRule { NonZero, EvenOdd };

enum RectCorner : unsigned {
  kRectCornerTopLeft = 1u << 0,
  kRectCornerTopRight = 1u << 1,
  kRectCornerBottomLeft = 1u << 2,
  kRectCornerBottomRight = 1u << 3,
  kRectCornerAllCorners = 0xFu,
};

Qt::PenCapStyle toQt(LineCap cap);
Qt::PenJoinStyle toQt(LineJoin join);
Qt::FillRule toQt(FillRule rule);

class BezierPath {
 public:
  BezierPath() = default;
  explicit BezierPath(const QPainterPath& path) : path_(path) {}

  static BezierPath bezierPath() { return {}; }
  static BezierPath bezierPathWithRect(const QRectF& rect);
  static BezierPath bezierPathWithOvalInRect(const QRectF& rect);
  // Corner radii above half the shorter side are cut to it.
  static BezierPath bezierPathWithRoundedRect(const QRectF& rect, double cornerRadius);
  static BezierPath bezierPathWithRoundedRect(const QRectF& rect, unsigned corners,
                                              const QSizeF& radii);
  static BezierPath bezierPathWithArcCenter(const QPointF& center, double radius, double startAngle,
                                            double endAngle, bool clockwise);

  // --- Building ---------------------------------------------------------------------------
  void moveToPoint(const QPointF& point);
  // Lines and curves start at the current point (a path without one starts at the origin).
  void addLineToPoint(const QPointF& point);
  void addCurveToPoint(const QPointF& end, const QPointF& controlPoint1,
                       const QPointF& controlPoint2);
  void addQuadCurveToPoint(const QPointF& end, const QPointF& controlPoint);
  // A line from the current point to the arc's start when there is one; sweeps of 2π or
  // more draw the full circle.
  void addArcWithCenter(const QPointF& center, double radius, double startAngle, double endAngle,
                        bool clockwise);
  void closePath();
  void appendPath(const BezierPath& other);
  void removeAllPoints();
  void applyTransform(const QTransform& transform);

  // --- Reading ----------------------------------------------------------------------------
  const QPainterPath& path() const { return path_; }
  bool isEmpty() const { return path_.elementCount() == 0; }
  QPointF currentPoint() const { return path_.currentPosition(); }
  // The control points' bounding box (the path's bounds).
  QRectF bounds() const { return path_.controlPointRect(); }
  // By the fill rule.
  bool containsPoint(const QPointF& point) const;

  // --- Drawing style ----------------------------------------------------------------------
  double lineWidth = 1;
  LineCap lineCapStyle = LineCap::Butt;
  LineJoin lineJoinStyle = LineJoin::Miter;
  double miterLimit = 10;
  bool usesEvenOddFillRule = false;

  // The pen this path strokes with in color.
  QPen pen(const QColor& color) const;
  void fill(QPainter& painter, const QColor& color) const;
  void stroke(QPainter& painter, const QColor& color) const;

  bool operator==(const BezierPath& other) const = default;

 private:
  QPainterPath path_;
};

}  // namespace ovra::platform
