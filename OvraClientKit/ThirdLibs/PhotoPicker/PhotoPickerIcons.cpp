/*
 * Draws the ring and disc pictures at the screen's pixel density. Both hand a drawing function to
 * paint, which prepares a transparent square and a painter scaled so that the shapes are given in
 * points.
 */
#include "OvraClientKit/ThirdLibs/PhotoPicker/PhotoPickerIcons.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "platform/ui/ScreenProfile.h"

namespace ovra::PhotoPickerIcons {
namespace {

template <class F>
platform::Image paint(double side, F draw) {
  const double scale = platform::ScreenProfile::main().scale();
  // Rounded up so that a fractional size is not cut off: 25 points at scale 1.5 need 37.5, so 38
  // pixels.
  const int px = static_cast<int>(std::ceil(side * scale));
  QImage pixels(px, px, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has undefined pixels, and the corners outside the circle are never painted.
  pixels.fill(Qt::transparent);
  QPainter painter(&pixels);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(scale, scale);
  draw(painter);
  // The painter must let go of the image before it is moved away.
  painter.end();
  return platform::Image(std::move(pixels), scale);
}

}  // namespace

platform::Image ring(double side, const QColor& ringColor, const QColor& fill) {
  return paint(side, [&](QPainter& p) {
    const double w = 1.5;
    p.setPen(QPen(ringColor, w));
    p.setBrush(fill);
    // The pen is centred on the path, so insetting by half its width keeps the stroke inside the
    // square: with side 24 the path starts at 0.75 and is 22.5 across.
    p.drawEllipse(QRectF(w / 2, w / 2, side - w, side - w));
  });
}

platform::Image disc(double side, const QColor& fill, bool check) {
  return paint(side, [&](QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(QRectF(0, 0, side, side));
    if (!check) return;
    QPainterPath mark;
    // The mark's points are fractions of side, so it scales with the disc: for side 18 it runs
    // from (5.04, 9.36) over (7.92, 12.06) to (13.14, 6.48).
    mark.moveTo(side * 0.28, side * 0.52);
    mark.lineTo(side * 0.44, side * 0.67);
    mark.lineTo(side * 0.73, side * 0.36);
    p.setPen(QPen(Qt::white, side * 0.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(mark);
  });
}

}  // namespace ovra::PhotoPickerIcons
