// Frame accessors the editor screens use on any view: each setter reads the frame (or the
// centre), changes one value and writes it back, all in the superview's coordinates.
#pragma once

#include <QPointF>
#include <QSizeF>

namespace ovra {
namespace platform {
class View;
}

namespace qivframe {

double qiv_x(const platform::View& view);
void setQiv_x(platform::View& view, double x);
double qiv_y(const platform::View& view);
void setQiv_y(platform::View& view, double y);
double qiv_width(const platform::View& view);
void setQiv_width(platform::View& view, double width);
double qiv_height(const platform::View& view);
void setQiv_height(platform::View& view, double height);
QSizeF qiv_size(const platform::View& view);
void setQiv_size(platform::View& view, const QSizeF& size);
QPointF qiv_origin(const platform::View& view);
void setQiv_origin(platform::View& view, const QPointF& origin);
double qiv_centerX(const platform::View& view);
void setQiv_centerX(platform::View& view, double centerX);
double qiv_centerY(const platform::View& view);
void setQiv_centerY(platform::View& view, double centerY);
double qiv_left(const platform::View& view);
void setQiv_left(platform::View& view, double left);
double qiv_top(const platform::View& view);
void setQiv_top(platform::View& view, double top);
// Maximum x; the setter keeps the width and moves the origin.
double qiv_right(const platform::View& view);
void setQiv_right(platform::View& view, double right);
// Maximum y; the setter keeps the height and moves the origin.
double qiv_bottom(const platform::View& view);
void setQiv_bottom(platform::View& view, double bottom);

}  // namespace qivframe
}  // namespace ovra
