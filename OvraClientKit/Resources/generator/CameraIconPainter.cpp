/*
 * Paints the camera screen's control glyphs with QPainter and hands them out as a table of
 * recipes. Each painter takes its geometry as fractions of the entry's side, so a glyph keeps its
 * proportions at whatever size the entry asks for. The painters are local to this file and are
 * reached through the function pointers in cameraRecipes().
 */
#include "CameraIconPainter.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>

#include "ImageManifest.h"
#include "RecipeShapes.h"

namespace ovra::bundle {
namespace {

using Entry = ManifestEntry;

// Camera flip: two arrows chasing each other round a small camera body.
void drawCameraFlip(QPainter& p, const Entry& e) {
  const QRectF s = square(e, side(e) * 0.12);
  p.setPen(strokeOf(e, 0, side(e) * 0.07));
  p.setBrush(Qt::NoBrush);
  const QRectF body(s.left(), s.top() + s.height() * 0.22, s.width(), s.height() * 0.62);
  QPainterPath path;
  path.addRoundedRect(body, side(e) * 0.08, side(e) * 0.08);
  p.drawPath(path);
  const QRectF ring(body.center().x() - body.height() * 0.28,
                    body.center().y() - body.height() * 0.28, body.height() * 0.56,
                    body.height() * 0.56);
  // Qt counts arcs in sixteenths of a degree, counterclockwise from three o'clock. The two arcs
  // cover 30 to 180 and 210 to 360 degrees, leaving two gaps of 30.
  p.drawArc(ring, 30 * 16, 150 * 16);
  p.drawArc(ring, 210 * 16, 150 * 16);
  const double a = side(e) * 0.08;
  // The point of the ring at 30 degrees, where the first arc starts, so M_PI / 6 must change with
  // that angle. Sine is subtracted because y grows downwards.
  const QPointF top(ring.center().x() + ring.width() / 2 * std::cos(M_PI / 6),
                    ring.center().y() - ring.height() / 2 * std::sin(M_PI / 6));
  p.drawLine(top, top + QPointF(-a, -a * 0.2));
  p.drawLine(top, top + QPointF(a * 0.2, -a));
}

// Focus square: corner brackets with ticks at the middle of each side.
void drawFocusSquare(QPainter& p, const Entry& e) {
  const QRectF s = square(e, side(e) * 0.06);
  p.setPen(strokeOf(e, 0, side(e) * 0.03));
  p.setBrush(Qt::NoBrush);
  p.drawRect(s);
  const double t = side(e) * 0.08;
  const QPointF c = s.center();
  // The ticks run inwards from the outline: top and left add t, bottom and right subtract it.
  p.drawLine(QPointF(c.x(), s.top()), QPointF(c.x(), s.top() + t));
  p.drawLine(QPointF(c.x(), s.bottom()), QPointF(c.x(), s.bottom() - t));
  p.drawLine(QPointF(s.left(), c.y()), QPointF(s.left() + t, c.y()));
  p.drawLine(QPointF(s.right(), c.y()), QPointF(s.right() - t, c.y()));
}

// Return: a round button with a back-turning arrow.
void drawCameraReturn(QPainter& p, const Entry& e) {
  const QRectF s = disc(p, e, Qt::NoPen);
  p.setPen(strokeOf(e, 1, side(e) * 0.05));
  p.setBrush(Qt::NoBrush);
  const QPointF c = s.center();
  const double r = side(e) * 0.16;
  QPainterPath path;
  path.moveTo(c.x() - r, c.y() - r * 0.6);
  path.lineTo(c.x() + r * 0.3, c.y() - r * 0.6);
  // The box is centred on x = c.x + 0.3r with its top at c.y - 0.6r, just where the line before
  // ends. Sweeping -180 from 90 goes clockwise to the bottom at c.y + r, the height of the next
  // line.
  path.arcTo(QRectF(c.x() - r * 0.5, c.y() - r * 0.6, r * 1.6, r * 1.6), 90, -180);
  path.lineTo(c.x() - r * 0.6, c.y() + r);
  p.drawPath(path);
  p.drawLine(QPointF(c.x() - r, c.y() - r * 0.6), QPointF(c.x() - r * 0.5, c.y() - r * 1.1));
  p.drawLine(QPointF(c.x() - r, c.y() - r * 0.6), QPointF(c.x() - r * 0.5, c.y() - r * 0.1));
}

// Finish: a round button with a tick.
void drawCameraFinish(QPainter& p, const Entry& e) {
  const QRectF s = disc(p, e, Qt::NoPen);
  p.setPen(strokeOf(e, 1, side(e) * 0.06));
  const QPointF c = s.center();
  const double r = side(e) * 0.18;
  QPolygonF tick;
  // Left open and drawn as a polyline, so the ends are not joined and no brush fills the angle.
  tick << QPointF(c.x() - r, c.y()) << QPointF(c.x() - r * 0.25, c.y() + r * 0.7)
       << QPointF(c.x() + r, c.y() - r * 0.7);
  p.drawPolyline(tick);
}

// Flash: a lightning bolt, outlined in the first colour and filled with the second.
void drawFlashLamp(QPainter& p, const Entry& e) {
  const QRectF s = square(e, side(e) * 0.12);
  QPolygonF bolt;
  // The points go down the left edge to the tip, then back up the right; drawPolygon joins the
  // last to the first.
  bolt << QPointF(s.left() + s.width() * 0.58, s.top())
       << QPointF(s.left() + s.width() * 0.18, s.top() + s.height() * 0.56)
       << QPointF(s.left() + s.width() * 0.48, s.top() + s.height() * 0.56)
       << QPointF(s.left() + s.width() * 0.38, s.bottom())
       << QPointF(s.right() - s.width() * 0.12, s.top() + s.height() * 0.40)
       << QPointF(s.left() + s.width() * 0.54, s.top() + s.height() * 0.40);
  p.setPen(strokeOf(e, 0, side(e) * 0.06));
  p.setBrush(colour(e, 1));
  p.drawPolygon(bolt);
}

// Close: a downward chevron.
void drawCameraClose(QPainter& p, const Entry& e) {
  const QRectF s = square(e, side(e) * 0.25);
  p.setPen(strokeOf(e, 0, side(e) * 0.07));
  QPolygonF chevron;
  chevron << QPointF(s.left(), s.top() + s.height() * 0.3)
          << QPointF(s.center().x(), s.top() + s.height() * 0.72)
          << QPointF(s.right(), s.top() + s.height() * 0.3);
  p.drawPolyline(chevron);
}

}  // namespace

// Built on the first call and kept for the program's life, so the reference stays valid. The
// number after each name is 2 for the painters that read colour 1.
const std::vector<Recipe>& cameraRecipes() {
  static const std::vector<Recipe> all = {
      {"camera-flip", 1, false, drawCameraFlip},     {"focus-square", 1, false, drawFocusSquare},
      {"camera-return", 2, false, drawCameraReturn}, {"camera-finish", 2, false, drawCameraFinish},
      {"flash-lamp", 2, false, drawFlashLamp},       {"camera-close", 1, false, drawCameraClose},
  };
  return all;
}

}  // namespace ovra::bundle
