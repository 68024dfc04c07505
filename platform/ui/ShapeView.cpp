/*
 * Paints a path as a fill under a stroke, with an optional blurred shadow beneath both. Setters
 * either just ask for a redraw or, where boundingRect() may be affected, wrap the change in
 * geometryWillChange() and geometryDidChange(). draw() works from presentation values, so a frame
 * shows the animated state. It gets the trimmed outline from strokedPath() and the line settings
 * from pen(), and hands both to drawShadow() before it paints the shape itself.
 */
#include "platform/ui/ShapeView.h"

#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/ui/ImageBlur.h"
#include "platform/ui/PathTrimming.h"

namespace ovra::platform {
namespace {

bool shows(const QColor& color) { return color.isValid() && color.alpha() > 0; }

std::string colorText(const QColor& color) {
  return shows(color) ? color.name(QColor::HexArgb).toStdString() : "clear";
}

}  // namespace

// path_ and lineWidth_ carry the geometry callbacks because boundingRect() reads them; colours,
// dash phase and stroke ends leave that rectangle unchanged.
ShapeView::ShapeView(const QRectF& frame)
    : View(frame),
      path_(
          *this, QPainterPath(), {}, [this] { geometryDidChange(); },
          [this] { geometryWillChange(); }),
      fillColor_(*this, QColor(Qt::black)),
      strokeColor_(*this, QColor()),
      lineWidth_(
          *this, 1.0, {}, [this] { geometryDidChange(); }, [this] { geometryWillChange(); }),
      dashPhase_(*this, 0.0),
      strokeStart_(*this, 0.0),
      strokeEnd_(*this, 1.0) {}

ShapeView::~ShapeView() = default;

// Before what boundingRect() reads changes: the graphics view reads the old rectangle there to
// repaint the area the shape leaves.
void ShapeView::geometryWillChange() { prepareGeometryChange(); }

void ShapeView::geometryDidChange() { setNeedsDisplay(); }

void ShapeView::setPath(const QPainterPath& path) { path_.set(path); }

// The rule decides which enclosed areas are filled, not how far the path extends, so a redraw is
// enough.
void ShapeView::setFillRule(FillRule rule) {
  fillRule_ = rule;
  setNeedsDisplay();
}

void ShapeView::setLineWidth(double width) { lineWidth_.set(std::max(0.0, width)); }

void ShapeView::setLineCap(LineCap cap) {
  geometryWillChange();
  lineCap_ = cap;
  geometryDidChange();
}

void ShapeView::setLineJoin(LineJoin join) {
  geometryWillChange();
  lineJoin_ = join;
  geometryDidChange();
}

void ShapeView::setMiterLimit(double limit) {
  geometryWillChange();
  miterLimit_ = std::max(1.0, limit);
  geometryDidChange();
}

void ShapeView::setLineDashPattern(std::vector<double> pattern) {
  dashPattern_ = std::move(pattern);
  setNeedsDisplay();
}

// Clamped to the fraction range but not against strokeEnd_, so the two ends can be set in either
// order.
void ShapeView::setStrokeStart(double fraction) {
  strokeStart_.set(std::clamp(fraction, 0.0, 1.0));
}

void ShapeView::setStrokeEnd(double fraction) { strokeEnd_.set(std::clamp(fraction, 0.0, 1.0)); }

void ShapeView::setShadowColor(const QColor& color) {
  shadowColor_ = color;
  setNeedsDisplay();
}

// Opacity counts as geometry because boundingRect() adds the shadow's area only above 0: going
// from 0 to 0.5 enlarges the rectangle.
void ShapeView::setShadowOpacity(double opacity) {
  geometryWillChange();
  shadowOpacity_ = std::clamp(opacity, 0.0, 1.0);
  geometryDidChange();
}

void ShapeView::setShadowRadius(double radius) {
  geometryWillChange();
  shadowRadius_ = std::max(0.0, radius);
  geometryDidChange();
}

void ShapeView::setShadowOffset(const QPointF& offset) {
  geometryWillChange();
  shadowOffset_ = offset;
  geometryDidChange();
}

QPainterPath ShapeView::strokedPath() const {
  return trimPath(path_.presentation(), strokeStart_.presentation(), strokeEnd_.presentation());
}

QPen ShapeView::pen(const QColor& color, double width) const {
  QPen pen(color, width, Qt::SolidLine, toQt(lineCap_), toQt(lineJoin_));
  pen.setMiterLimit(miterLimit_ / 2);  // Qt measures the miter from the line's centre
  // Returning here also keeps a zero width out of the divisions below.
  if (dashPattern_.empty() || width <= 0) return pen;
  // Qt counts dashes in line widths and wants pairs of positive lengths.
  QList<qreal> dashes;
  // An odd list is walked twice to form pairs: {4, 2, 1} at width 2 is read as 4 2 1 4 2 1 and
  // becomes 2 1 0.5 2 1 0.5 in line widths.
  const int count = int(dashPattern_.size()) * (dashPattern_.size() % 2 ? 2 : 1);
  for (int i = 0; i < count; ++i) {
    dashes.push_back(std::max(dashPattern_[i % dashPattern_.size()], 1e-3) / width);
  }
  pen.setDashPattern(dashes);
  pen.setDashOffset(dashPhase_.presentation() / width);
  return pen;
}

QRectF ShapeView::boundingRect() const {
  const QPainterPath path = path_.presentation();
  QRectF drawn = View::boundingRect();
  if (path.isEmpty()) return drawn;
  // Half the width on each side, more where miter joins reach out.
  const double width = std::max(lineWidth_.value(), lineWidth_.presentation());
  // Width 3 with miter joins and limit 10 reaches 1.5 * 10 + 1 = 16 points. Other joins reach 1.5
  // * 1.5 + 1 = 3.25, the factor 1.5 leaving room for a square cap's corner at about 1.41 half
  // widths.
  const double reach = width / 2 * (lineJoin_ == LineJoin::Miter ? miterLimit_ : 1.5) + 1;
  QRectF painted = path.controlPointRect().adjusted(-reach, -reach, reach, reach);
  if (shadowOpacity_ > 0) {
    // Three radii exceed the three sigmas, or 1.5 radii, that drawShadow() allows for the blur.
    const double blur = shadowRadius_ * 3;
    painted |= painted.translated(shadowOffset_).adjusted(-blur, -blur, blur, blur);
  }
  return drawn | painted;
}

void ShapeView::drawShadow(QPainter& painter, const QPainterPath& fill, bool fills,
                           const QPainterPath& stroke, const QPen& pen) const {
  const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  const QTransform toPixels = painter.deviceTransform();
  // The root of the area factor is the mean scale: at 2x the determinant is 4 and the scale 2, so
  // radius 3 gives sigma 3 and a margin of 11 pixels.
  const double scale = std::sqrt(std::fabs(toPixels.determinant()));
  const double sigma = shadowRadius_ * scale / 2;
  const double margin = std::ceil(sigma * 3) + 2;
  QRectF shape = fill.controlPointRect() | stroke.controlPointRect();
  const double half = pen.widthF() / 2 * (lineJoin_ == LineJoin::Miter ? miterLimit_ : 1.5);
  shape.adjust(-half, -half, half, half);
  const QRect area =
      toPixels.mapRect(shape).toAlignedRect().adjusted(-margin, -margin, margin, margin);
  if (area.isEmpty()) return;
  QImage shadow(area.size(), QImage::Format_ARGB32_Premultiplied);
  shadow.fill(Qt::transparent);
  {
    QPainter p(&shadow);
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(toPixels * QTransform::fromTranslate(-area.x(), -area.y()));
    // Only alpha matters in this mask, since the tint replaces the colour later. The fill goes in
    // opaque whatever its own alpha, while the stroke keeps its pen's alpha.
    if (fills) p.fillPath(fill, Qt::black);
    if (!stroke.isEmpty()) p.strokePath(stroke, pen);
  }
  blurImage(shadow, sigma);
  {
    QPainter p(&shadow);
    // SourceIn keeps the blurred alpha and takes the tint's colour: mask alpha 0.5 under an opaque
    // colour at opacity 0.4 ends as 0.2.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    QColor tint = shadowColor_;
    tint.setAlphaF(float(tint.alphaF() * shadowOpacity_));
    p.fillRect(shadow.rect(), tint);
  }
  // The offset is in points of this view, like the path.
  const QPointF shift = toPixels.map(shadowOffset_) - toPixels.map(QPointF(0, 0));
  painter.save();
  // The image is already in device pixels, so this cancels the pixel ratio the painter applies
  // itself: at ratio 2, pixel 100 is drawn at 50 and lands on 100.
  painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
  painter.drawImage(QPointF(area.topLeft()) + shift, shadow);
  painter.restore();
}

void ShapeView::draw(QPainter& painter) {
  QPainterPath fill = path_.presentation();
  if (fill.isEmpty()) return;
  fill.setFillRule(toQt(fillRule_));
  const QColor fillColor = fillColor_.presentation();
  const QColor strokeColor = strokeColor_.presentation();
  const double width = lineWidth_.presentation();
  // Zero width has to be excluded, because Qt draws a zero-width pen as a one-pixel line.
  const bool strokes = shows(strokeColor) && width > 0;
  const QPainterPath stroke = strokes ? strokedPath() : QPainterPath();
  const QPen strokePen = pen(strokeColor, width);
  painter.setRenderHint(QPainter::Antialiasing);
  if (shadowOpacity_ > 0 && shows(shadowColor_)) {
    drawShadow(painter, fill, shows(fillColor), stroke, strokePen);
  }
  if (shows(fillColor)) painter.fillPath(fill, fillColor);
  if (!stroke.isEmpty()) painter.strokePath(stroke, strokePen);
}

// Reports the set values rather than the animated ones; the path is given as its element count.
std::string ShapeView::debugDescription() const {
  std::ostringstream out;
  out << "path=" << path_.value().elementCount() << " fill=" << colorText(fillColor_.value())
      << " stroke=" << colorText(strokeColor_.value()) << " width=" << lineWidth_.value();
  if (strokeStart_.value() > 0 || strokeEnd_.value() < 1) {
    out << " strokeRange=" << strokeStart_.value() << ".." << strokeEnd_.value();
  }
  return out.str();
}

}  // namespace ovra::platform
