/*
 * Reads and changes a view's frame one part at a time. Edge setters end in moveTo, which keeps the
 * size, size setters end in resize, which keeps the origin, and centre setters go through the
 * view's own centre. The placement helpers are built from these setters and use the size the view
 * has at that moment. So set the size first and place the view afterwards, because a later resize
 * moves its right and bottom edges and its centre.
 */
#include "OvraClientKit/Category/ViewGeometry.h"

#include "platform/ui/View.h"

namespace ovra::kit::viewext {
namespace {

void moveTo(View& v, double newX, double newY) {
  const QRectF f = v.frame();
  v.setFrame(QRectF(newX, newY, f.width(), f.height()));
}

void resize(View& v, double w, double h) {
  const QRectF f = v.frame();
  v.setFrame(QRectF(f.x(), f.y(), w, h));
}

}  // namespace

double x(const View& v) { return v.frame().x(); }
double left(const View& v) { return x(v); }
double y(const View& v) { return v.frame().y(); }
double top(const View& v) { return y(v); }
double width(const View& v) { return v.frame().width(); }
double height(const View& v) { return v.frame().height(); }
QSizeF size(const View& v) { return v.frame().size(); }
QPointF origin(const View& v) { return v.frame().topLeft(); }
double right(const View& v) { return x(v) + width(v); }
double bottom(const View& v) { return y(v) + height(v); }
double centerX(const View& v) { return v.center().x(); }
double centerY(const View& v) { return v.center().y(); }
QPointF bottomRight(const View& v) { return {right(v), bottom(v)}; }
QPointF bottomLeft(const View& v) { return {x(v), bottom(v)}; }
QPointF topRight(const View& v) { return {right(v), y(v)}; }

void setX(View& v, double value) { moveTo(v, value, y(v)); }
void setLeft(View& v, double value) { setX(v, value); }
void setY(View& v, double value) { moveTo(v, x(v), value); }
void setTop(View& v, double value) { setY(v, value); }
void setWidth(View& v, double value) { resize(v, value, height(v)); }
void setHeight(View& v, double value) { resize(v, width(v), value); }
void setSize(View& v, const QSizeF& value) { resize(v, value.width(), value.height()); }
void setOrigin(View& v, const QPointF& value) { moveTo(v, value.x(), value.y()); }
// Moves the view without stretching it: a width of 40 and a value of 100 give x = 60.
void setRight(View& v, double value) { setX(v, value - width(v)); }
void setBottom(View& v, double value) { setY(v, value - height(v)); }
void setCenterX(View& v, double value) { v.setCenter(QPointF(value, centerY(v))); }
void setCenterY(View& v, double value) { v.setCenter(QPointF(centerX(v), value)); }

void verticalCenter(View& v) {
  // Uses the superview's bounds because a subview's centre is measured inside its superview: a
  // height of 200 puts the centre at 100.
  if (const View* s = v.superview()) setCenterY(v, s->bounds().height() / 2);
}

void horizontalCenter(View& v) {
  if (const View* s = v.superview()) setCenterX(v, s->bounds().width() / 2);
}

// No coordinates are converted here or in the three functions below, so both views need the same
// superview. With other at x 10 and 40 wide, a distance of 8 puts v at 58.
void toLeftView(View& v, const View& other, double distance) {
  setLeft(v, right(other) + distance);
}
void toRightView(View& v, const View& other, double distance) {
  setRight(v, left(other) - distance);
}
void toTopView(View& v, const View& other, double distance) { setTop(v, bottom(other) + distance); }
void toBottomView(View& v, const View& other, double distance) {
  setBottom(v, top(other) - distance);
}

void marginBottom(View& v, double distance) {
  // A superview 200 high and a distance of 10 put the bottom edge at 190.
  if (const View* s = v.superview()) setBottom(v, s->bounds().height() - distance);
}

void marginRight(View& v, double distance) {
  if (const View* s = v.superview()) setRight(v, s->bounds().width() - distance);
}

void marginTop(View& v, double distance) {
  if (const View* s = v.superview()) setTop(v, top(*s) + distance);
}

void marginLeft(View& v, double distance) {
  if (const View* s = v.superview()) setLeft(v, left(*s) + distance);
}

void moveBy(View& v, const QPointF& offset) { v.setCenter(v.center() + offset); }

void scaleBy(View& v, double factor) { resize(v, width(v) * factor, height(v) * factor); }

void fitInSize(View& v, const QSizeF& limit) {
  double w = width(v), h = height(v);
  // Both steps scale the two sides by one factor, so the proportions stay. A 300 by 200 view with
  // a limit of 100 by 100 becomes 150 by 100 here, then 100 by about 67 below. The second step can
  // only lower the height, so the first limit still holds. The zero checks prevent a division by
  // zero.
  if (h != 0 && limit.height() < h) {
    w *= limit.height() / h;
    h = limit.height();
  }
  if (w != 0 && w >= limit.width()) {
    h *= limit.width() / w;
    w = limit.width();
  }
  resize(v, w, h);
}

}  // namespace ovra::kit::viewext

namespace ovra::kit {

QRectF CGRectMoveToCenter(const QRectF& rect, const QPointF& point) {
  // A 100 by 50 rect at (0, 0) and the point (200, 100) give the origin (150, 75), centred on the
  // point. The midpoint includes rect's own origin, so this centring relies on that origin being
  // zero.
  return QRectF(point - rect.center(), rect.size());
}

}  // namespace ovra::kit
