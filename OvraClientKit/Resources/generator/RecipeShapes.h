// Shapes the drawing recipes share, in the entry's point coordinates: its box, shorter side and
// colours, round pens, the centred square, and the tile and disc that badges sit on.
#pragma once

#include <QColor>
#include <QPen>
#include <QRectF>
#include <cstddef>

class QPainter;

namespace ovra::bundle {

struct ManifestEntry;

QRectF bounds(const ManifestEntry& e);
double side(const ManifestEntry& e);
QColor colour(const ManifestEntry& e, std::size_t i);
// A pen of colour i with round caps and joins.
QPen strokeOf(const ManifestEntry& e, std::size_t i, double width);
// A square of the entry's shorter side, centred.
QRectF square(const ManifestEntry& e, double inset = 0);
// Fills the rounded tile in the first colour and readies the second for the glyph's strokes;
// returns the glyph's square, inset by a share of the side.
QRectF tileGlyph(QPainter& p, const ManifestEntry& e, double inset, double stroke = 0.05);
// Fills the disc of the entry's square in the first colour, outlined by pen; returns the square.
QRectF disc(QPainter& p, const ManifestEntry& e, const QPen& pen);

}  // namespace ovra::bundle
