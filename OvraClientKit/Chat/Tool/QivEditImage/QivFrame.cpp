/*
 * Moves and resizes views through free functions built on two routes. Position, size and edge
 * setters hand a small change to editFrame(), while the centre setters write the view's centre and
 * leave its size alone. Left and top are other names for x and y.
 */
#include "OvraClientKit/Chat/Tool/QivEditImage/QivFrame.h"

#include "platform/ui/View.h"

namespace ovra::qivframe {
namespace {

// The change works on a copy, so the view gets a single setFrame() with the finished rectangle.
template <class Change>
void editFrame(platform::View& view, Change change) {
  QRectF f = view.frame();
  change(f);
  view.setFrame(f);
}

}  // namespace

double qiv_x(const platform::View& view) { return view.frame().x(); }
void setQiv_x(platform::View& view, double x) {
  // moveLeft() shifts the whole rectangle; setLeft() would hold the right edge and alter the
  // width.
  editFrame(view, [x](QRectF& f) { f.moveLeft(x); });
}
double qiv_y(const platform::View& view) { return view.frame().y(); }
void setQiv_y(platform::View& view, double y) {
  editFrame(view, [y](QRectF& f) { f.moveTop(y); });
}
double qiv_width(const platform::View& view) { return view.frame().width(); }
void setQiv_width(platform::View& view, double width) {
  // The left edge stays put: x 10 and width 50 widened to 80 moves the right edge from 60 to 90.
  editFrame(view, [width](QRectF& f) { f.setWidth(width); });
}
double qiv_height(const platform::View& view) { return view.frame().height(); }
void setQiv_height(platform::View& view, double height) {
  editFrame(view, [height](QRectF& f) { f.setHeight(height); });
}
QSizeF qiv_size(const platform::View& view) { return view.frame().size(); }
void setQiv_size(platform::View& view, const QSizeF& size) {
  editFrame(view, [size](QRectF& f) { f.setSize(size); });
}
QPointF qiv_origin(const platform::View& view) { return view.frame().topLeft(); }
void setQiv_origin(platform::View& view, const QPointF& origin) {
  editFrame(view, [origin](QRectF& f) { f.moveTopLeft(origin); });
}
double qiv_centerX(const platform::View& view) { return view.center().x(); }
void setQiv_centerX(platform::View& view, double centerX) {
  view.setCenter(QPointF(centerX, view.center().y()));
}
double qiv_centerY(const platform::View& view) { return view.center().y(); }
void setQiv_centerY(platform::View& view, double centerY) {
  view.setCenter(QPointF(view.center().x(), centerY));
}
double qiv_left(const platform::View& view) { return qiv_x(view); }
void setQiv_left(platform::View& view, double left) { setQiv_x(view, left); }
double qiv_top(const platform::View& view) { return qiv_y(view); }
void setQiv_top(platform::View& view, double top) { setQiv_y(view, top); }
// For a QRectF this is x plus width, without the one-off of the integer QRect.
double qiv_right(const platform::View& view) { return view.frame().right(); }
void setQiv_right(platform::View& view, double right) {
  // Right 100 with width 30 puts the left edge at 70, so set the width before the right edge.
  editFrame(view, [right](QRectF& f) { f.moveLeft(right - f.width()); });
}
double qiv_bottom(const platform::View& view) { return view.frame().bottom(); }
void setQiv_bottom(platform::View& view, double bottom) {
  // Bottom 200 with height 40 gives top 160; a later height change moves the bottom again.
  editFrame(view, [bottom](QRectF& f) { f.moveTop(bottom - f.height()); });
}

}  // namespace ovra::qivframe
