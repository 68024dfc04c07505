// A view that draws a path, as the platform's shape layer: fill (colour and rule)
// under a stroke (colour, width, cap, join, miter limit, dash pattern and phase), stroked
// only from strokeStart to strokeEnd (fractions of the path's length), with an optional soft
// shadow. The path, colours, width, dash phase and the stroke's ends animate inside
// View::animate; nothing animates implicitly. What is drawn may extend beyond the bounds.
//
//   auto* ring = button->addSubview(std::make_unique<ShapeView>(button->bounds()));
//   ring->setPath(BezierPath::bezierPathWithArcCenter(c, 36, -M_PI / 2, 3 * M_PI / 2,
//   true).path()); ring->setFillColor(QColor());           // clear
//   ring->setStrokeColor(Qt::black);
//   ring->setLineWidth(3);
//   ring->setStrokeEnd(0);
//   View::animate(10s, [&] { ring->setStrokeEnd(1); });   // the ring draws itself clockwise
#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <vector>

#include "platform/ui/AnimatableProperty.h"
#include "platform/ui/BezierPath.h"
#include "platform/ui/View.h"

class QPen;

namespace ovra::platform {

class ShapeView : public View {
  Q_OBJECT

 public:
  explicit ShapeView(const QRectF& frame = QRectF());
  ~ShapeView() override;

  QPainterPath path() const { return path_.value(); }
  void setPath(const QPainterPath& path);
  // Invalid = clear. The fill defaults to black and the stroke to none.
  QColor fillColor() const { return fillColor_.value(); }
  void setFillColor(const QColor& color) { fillColor_.set(color); }
  FillRule fillRule() const { return fillRule_; }
  void setFillRule(FillRule rule);
  QColor strokeColor() const { return strokeColor_.value(); }
  void setStrokeColor(const QColor& color) { strokeColor_.set(color); }
  double lineWidth() const { return lineWidth_.value(); }
  void setLineWidth(double width);
  LineCap lineCap() const { return lineCap_; }
  void setLineCap(LineCap cap);
  LineJoin lineJoin() const { return lineJoin_; }
  void setLineJoin(LineJoin join);
  double miterLimit() const { return miterLimit_; }
  void setMiterLimit(double limit);
  // Lengths in points, alternately painted and skipped; an odd list repeats to make pairs.
  // Empty = solid.
  const std::vector<double>& lineDashPattern() const { return dashPattern_; }
  void setLineDashPattern(std::vector<double> pattern);
  double lineDashPhase() const { return dashPhase_.value(); }
  void setLineDashPhase(double phase) { dashPhase_.set(phase); }
  // Clamped to [0, 1]; nothing is stroked while strokeEnd <= strokeStart. The fill is whole.
  double strokeStart() const { return strokeStart_.value(); }
  void setStrokeStart(double fraction);
  double strokeEnd() const { return strokeEnd_.value(); }
  void setStrokeEnd(double fraction);

  // A blurred copy of what is drawn under it; off while shadowOpacity is 0.
  void setShadowColor(const QColor& color);
  void setShadowOpacity(double opacity);
  void setShadowRadius(double radius);
  void setShadowOffset(const QPointF& offset);
  double shadowOpacity() const { return shadowOpacity_; }

  // What is drawn now.
  QPainterPath presentationPath() const { return path_.presentation(); }
  double presentationStrokeStart() const { return strokeStart_.presentation(); }
  double presentationStrokeEnd() const { return strokeEnd_.presentation(); }
  double presentationLineWidth() const { return lineWidth_.presentation(); }
  QColor presentationStrokeColor() const { return strokeColor_.presentation(); }
  QColor presentationFillColor() const { return fillColor_.presentation(); }
  // The part of the path the stroke covers now (in bounds coordinates).
  QPainterPath strokedPath() const;

  QRectF boundingRect() const override;
  std::string debugDescription() const override;

 protected:
  void draw(QPainter& painter) override;

 private:
  QPen pen(const QColor& color, double width) const;
  void drawShadow(QPainter& painter, const QPainterPath& fill, bool fills,
                  const QPainterPath& stroke, const QPen& pen) const;
  // What is drawn moved or grew: the scene must know before it repaints.
  void geometryWillChange();
  void geometryDidChange();

  AnimatableProperty<QPainterPath> path_;
  AnimatableProperty<QColor> fillColor_;
  AnimatableProperty<QColor> strokeColor_;
  AnimatableProperty<double> lineWidth_;
  AnimatableProperty<double> dashPhase_;
  AnimatableProperty<double> strokeStart_;
  AnimatableProperty<double> strokeEnd_;
  FillRule fillRule_ = FillRule::NonZero;
  LineCap lineCap_ = LineCap::Butt;
  LineJoin lineJoin_ = LineJoin::Miter;
  double miterLimit_ = 10;
  std::vector<double> dashPattern_;
  QColor shadowColor_ = Qt::black;
  double shadowOpacity_ = 0;
  double shadowRadius_ = 3;
  QPointF shadowOffset_{0, -3};
};

}  // namespace ovra::platform
