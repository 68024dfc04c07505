/*
 * Turns one manifest entry into the boxes, pens and colours that recipes draw with, measured from
 * the top-left corner. Colours are fetched with at(), so an index beyond the entry's list throws.
 */
#include "RecipeShapes.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "ImageManifest.h"

namespace ovra::bundle {

QRectF bounds(const ManifestEntry& e) { return QRectF(QPointF(0, 0), e.points); }
double side(const ManifestEntry& e) { return std::min(e.points.width(), e.points.height()); }
QColor colour(const ManifestEntry& e, std::size_t i) { return e.colours.at(i); }

QPen strokeOf(const ManifestEntry& e, std::size_t i, double width) {
  QPen pen(colour(e, i), width);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

// The inset comes off all four sides: a 60 by 34 entry with inset 2 gives a 30-point square at
// (15, 2).
QRectF square(const ManifestEntry& e, double inset) {
  const double s = side(e);
  const QRectF b = bounds(e);
  return QRectF(b.center().x() - s / 2 + inset, b.center().y() - s / 2 + inset, s - 2 * inset,
                s - 2 * inset);
}

QRectF tileGlyph(QPainter& p, const ManifestEntry& e, double inset, double stroke) {
  QPainterPath tile;
  tile.addRoundedRect(square(e, 0.5), side(e) * 0.22, side(e) * 0.22);
  p.fillPath(tile, colour(e, 0));
  // Pen and brush stay set on return, so the caller can stroke its glyph at once.
  p.setPen(strokeOf(e, 1, side(e) * stroke));
  p.setBrush(Qt::NoBrush);
  return square(e, side(e) * inset);
}

QRectF disc(QPainter& p, const ManifestEntry& e, const QPen& pen) {
  const QRectF s = square(e, 1);
  p.setPen(pen);
  p.setBrush(colour(e, 0));
  p.drawEllipse(s);
  return s;
}

}  // namespace ovra::bundle
