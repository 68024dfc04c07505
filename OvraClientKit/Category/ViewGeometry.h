// Frame geometry the kit adds to every view: edges, centre and size read and set one part at
// a time, placement next to another view or against the superview, moving, scaling and
// fitting into a size. Points in the superview's coordinates unless said otherwise.
//
//   viewext::setLeft(*badge, 10);  viewext::toLeftView(*label, *avatar, 8);  // right of avatar
//   viewext::fitInSize(*preview, {50, 100});
#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace ovra::platform {
class View;
}  // namespace ovra::platform

namespace ovra::kit::viewext {

using platform::View;

double x(const View& v);
double left(const View& v);
double y(const View& v);
double top(const View& v);
double width(const View& v);
double height(const View& v);
QSizeF size(const View& v);
QPointF origin(const View& v);
double right(const View& v);   // x + width
double bottom(const View& v);  // y + height
double centerX(const View& v);
double centerY(const View& v);
QPointF bottomRight(const View& v);
QPointF bottomLeft(const View& v);
QPointF topRight(const View& v);

void setX(View& v, double value);
void setLeft(View& v, double value);
void setY(View& v, double value);
void setTop(View& v, double value);
void setWidth(View& v, double value);
void setHeight(View& v, double value);
void setSize(View& v, const QSizeF& value);
void setOrigin(View& v, const QPointF& value);
void setRight(View& v, double value);   // x = value - width
void setBottom(View& v, double value);  // y = value - height
void setCenterX(View& v, double value);
void setCenterY(View& v, double value);

// Centre y (x) = half the superview's height (width); nothing without a superview.
void verticalCenter(View& v);
void horizontalCenter(View& v);

// left = other's right + distance: v sits right of other.
void toLeftView(View& v, const View& other, double distance);
// right = other's left - distance.
void toRightView(View& v, const View& other, double distance);
// top = other's bottom + distance.
void toTopView(View& v, const View& other, double distance);
// bottom = other's top - distance.
void toBottomView(View& v, const View& other, double distance);
// bottom (right) = superview's height (width) - distance.
void marginBottom(View& v, double distance);
void marginRight(View& v, double distance);
// top (left) = the superview's own top (left) in its superview + distance.
void marginTop(View& v, double distance);
void marginLeft(View& v, double distance);

// Centre moved by offset.
void moveBy(View& v, const QPointF& offset);
// Width and height times factor, origin kept.
void scaleBy(View& v, double factor);
// Shrinks to fit limit: first by height, then by width; origin kept.
void fitInSize(View& v, const QSizeF& limit);

}  // namespace ovra::kit::viewext

namespace ovra::kit {

// A rectangle of rect's size whose origin is point minus rect's midpoint.
QRectF CGRectMoveToCenter(const QRectF& rect, const QPointF& point);

}  // namespace ovra::kit
