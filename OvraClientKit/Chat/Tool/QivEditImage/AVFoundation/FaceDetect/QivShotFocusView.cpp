/*
 * The whole outline is rebuilt from the current bounds on each draw, so a resized view needs no
 * path upkeep; the ticks are open subpaths, stroked but not filled.
 */
#include "OvraClientKit/Chat/Tool/QivEditImage/AVFoundation/FaceDetect/QivShotFocusView.h"

#include <QPainter>
#include <QPen>

namespace ovra {
namespace {
constexpr double kTick = 8;
}  // namespace

QivShotFocusView::QivShotFocusView(const QRectF& frame) : View(frame) {
  setUserInteractionEnabled(true);
  setBackgroundColor(QColor());
}

void QivShotFocusView::draw(QPainter& painter) {
  const QRectF b = bounds();
  const double w = b.width(), h = b.height();
  QPainterPath path;
  path.addRect(b);
  path.moveTo(w / 2, 0);
  path.lineTo(w / 2, kTick);
  path.moveTo(0, h / 2);
  path.lineTo(kTick, h / 2);
  path.moveTo(w / 2, h);
  path.lineTo(w / 2, h - kTick);
  path.moveTo(w, h / 2);
  path.lineTo(w - kTick, h / 2);
  borderPath_ = path;
  QPen pen(QColor(45, 175, 45), 2);
  // Flat caps end each tick exactly kTick inside, where square ones would lengthen it.
  pen.setCapStyle(Qt::FlatCap);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(borderPath_);
}

}  // namespace ovra
