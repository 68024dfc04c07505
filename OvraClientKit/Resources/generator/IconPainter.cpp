/*
 * Holds the general drawing recipes and the lookup that finds a recipe by name across all five
 * families. A draw function receives a painter and a manifest entry, takes its geometry from the
 * entry's size in points and its colours by index from the entry. The recipes table ties a name to
 * such a function, together with the number of colours and whether text is required; the manifest
 * reader checks entries against those two values. findRecipe searches this table first and then
 * the input, camera, toolbox and editor tables.
 */
#include "IconPainter.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

#include "CameraIconPainter.h"
#include "EditorIconPainter.h"
#include "ImageManifest.h"
#include "InputIconPainter.h"
#include "RecipeShapes.h"
#include "ToolboxIconPainter.h"

namespace ovra::bundle {
namespace {

using Entry = ManifestEntry;

// Picture placeholder: a frame with hills and a sun.
void drawPicture(QPainter& p, const Entry& e) {
  const QRectF b = bounds(e);
  p.fillRect(b, colour(e, 0));
  const double w = b.width(), h = b.height();
  QPolygonF hills;
  // The hills are fractions of the width and height counted from the origin: in a 100 x 100
  // picture the left peak is at (40, 46) and both feet are at height 74.
  hills << QPointF(0.18 * w, 0.74 * h) << QPointF(0.40 * w, 0.46 * h) << QPointF(0.55 * w, 0.62 * h)
        << QPointF(0.66 * w, 0.52 * h) << QPointF(0.82 * w, 0.74 * h);
  QPainterPath path;
  path.addPolygon(hills);
  path.closeSubpath();
  p.fillPath(path, colour(e, 1));
  p.setBrush(colour(e, 2));
  p.setPen(Qt::NoPen);
  // Both radii come from the width, so the sun stays round when the picture isn't square.
  p.drawEllipse(QPointF(0.68 * w, 0.32 * h), 0.07 * w, 0.07 * w);
}

// Play badge: a disc with a triangle.
void drawPlay(QPainter& p, const Entry& e) {
  const QRectF s = disc(p, e, QPen(colour(e, 1), side(e) * 0.04));
  const QPointF c = s.center();
  const double r = s.width() * 0.22;
  QPolygonF tri;
  // The tip reaches r to the right while the base lies 0.7 r to the left. On a disc 100 wide, r is
  // 22 and the triangle runs from 15.4 left of the centre to 22 right of it, a shift that keeps
  // the pointed shape from looking too far left.
  tri << QPointF(c.x() - r * 0.7, c.y() - r) << QPointF(c.x() + r, c.y())
      << QPointF(c.x() - r * 0.7, c.y() + r);
  p.setPen(Qt::NoPen);
  p.setBrush(colour(e, 1));
  p.drawPolygon(tri);
}

// A message left: a filled disc with a check mark.
void drawSuccess(QPainter& p, const Entry& e) {
  const QRectF s = square(e);
  p.setPen(Qt::NoPen);
  p.setBrush(colour(e, 0));
  p.drawEllipse(s);
  const double d = s.width();
  QPainterPath check;
  check.moveTo(s.left() + d * 0.28, s.top() + d * 0.52);
  check.lineTo(s.left() + d * 0.44, s.top() + d * 0.67);
  check.lineTo(s.left() + d * 0.73, s.top() + d * 0.36);
  p.setBrush(Qt::NoBrush);
  p.setPen(strokeOf(e, 1, d * 0.08));
  p.drawPath(check);
}

// Pause badge: a disc with two bars.
void drawPause(QPainter& p, const Entry& e) {
  const QRectF s = disc(p, e, QPen(colour(e, 1), side(e) * 0.04));
  const QPointF c = s.center();
  const double h = s.height() * 0.4, w = s.width() * 0.1;
  p.setPen(Qt::NoPen);
  p.setBrush(colour(e, 1));
  // The bars mirror each other about the centre: the left one covers -1.6 w to -0.6 w and the
  // right one 0.6 w to 1.6 w. A disc 100 wide gets bars 10 wide and 40 high with a gap of 12.
  p.drawRoundedRect(QRectF(c.x() - w * 1.6, c.y() - h / 2, w, h), w * 0.2, w * 0.2);
  p.drawRoundedRect(QRectF(c.x() + w * 0.6, c.y() - h / 2, w, h), w * 0.2, w * 0.2);
}

// Back: a chevron pointing left.
void drawBack(QPainter& p, const Entry& e) {
  const QRectF s = square(e);
  p.setPen(strokeOf(e, 0, side(e) * 0.1));
  p.setBrush(Qt::NoBrush);
  QPolygonF chevron;
  chevron << QPointF(s.left() + s.width() * 0.62, s.top() + s.height() * 0.2)
          << QPointF(s.left() + s.width() * 0.32, s.center().y())
          << QPointF(s.left() + s.width() * 0.62, s.top() + s.height() * 0.8);
  p.drawPolyline(chevron);
}

// Download: a disc with an arrow down onto a tray.
void drawDownload(QPainter& p, const Entry& e) {
  const QRectF s = disc(p, e, Qt::NoPen);
  const double w = s.width();
  const QPointF c = s.center();
  p.setPen(strokeOf(e, 1, w * 0.07));
  p.setBrush(Qt::NoBrush);
  p.drawLine(QPointF(c.x(), s.top() + w * 0.24), QPointF(c.x(), s.top() + w * 0.6));
  QPolygonF head;
  // The tip at 0.61 sits just past the shaft's end at 0.60, so the strokes join, and the tray at
  // 0.74 stays clear of both.
  head << QPointF(c.x() - w * 0.15, s.top() + w * 0.46) << QPointF(c.x(), s.top() + w * 0.61)
       << QPointF(c.x() + w * 0.15, s.top() + w * 0.46);
  p.drawPolyline(head);
  p.drawLine(QPointF(c.x() - w * 0.22, s.top() + w * 0.74),
             QPointF(c.x() + w * 0.22, s.top() + w * 0.74));
}

// A failed send: a filled disc with an exclamation mark.
void drawRetry(QPainter& p, const Entry& e) {
  const QRectF s = disc(p, e, Qt::NoPen);
  const QPointF c = s.center();
  const double w = s.width() * 0.12;
  p.setBrush(colour(e, 1));
  // The bar covers 0.20 to 0.58 of the height and the dot 0.66 to about 0.80, which centres the
  // whole mark vertically on the disc.
  p.drawRoundedRect(QRectF(c.x() - w / 2, s.top() + s.height() * 0.2, w, s.height() * 0.38), w / 2,
                    w / 2);
  p.drawEllipse(QRectF(c.x() - w * 0.6, s.top() + s.height() * 0.66, w * 1.2, w * 1.2));
}

// Help mark: a ring with a question mark.
void drawHelp(QPainter& p, const Entry& e) {
  const QRectF s = square(e, side(e) * 0.08);
  p.setPen(strokeOf(e, 0, side(e) * 0.08));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(s);
  QFont font;
  font.setPixelSize(static_cast<int>(side(e) * 0.62));
  font.setBold(true);
  p.setFont(font);
  // Text is drawn with the current pen, so the wide ring pen is replaced by a plain one in the
  // same colour.
  p.setPen(colour(e, 0));
  p.drawText(s, Qt::AlignCenter, QStringLiteral("?"));
}

// Refresh mark: an open ring ending in an arrow head.
void drawRefresh(QPainter& p, const Entry& e) {
  const QRectF s = square(e, side(e) * 0.16);
  const double w = side(e) * 0.1;
  p.setPen(strokeOf(e, 0, w));
  p.setBrush(Qt::NoBrush);
  // The ring starts at 60 degrees and runs counter-clockwise for 290, ending at 350. The remaining
  // 70 degrees on the upper right are the opening for the arrow head.
  p.drawArc(s, 60 * 16, 290 * 16);
  const QPointF c = s.center();
  const double r = s.width() / 2;
  const double a = 60 * M_PI / 180;
  // The arc's starting point, where the head goes. The sine is subtracted because y grows
  // downwards: with r = 10 the point is 5 right of the centre and 8.66 above it. The angle must
  // match the start angle of the arc.
  const QPointF end(c.x() + r * std::cos(a), c.y() - r * std::sin(a));
  QPolygonF head;
  // Offsets are multiples of the stroke width, so the head grows with the line. The first point is
  // the tip, which points right into the opening.
  head << QPointF(end.x() + w * 1.6, end.y() - w * 0.4)
       << QPointF(end.x() - w * 0.6, end.y() - w * 1.8)
       << QPointF(end.x() - w * 0.2, end.y() + w * 1.4);
  p.setPen(Qt::NoPen);
  p.setBrush(colour(e, 0));
  p.drawPolygon(head);
}

// A framed picture with a hill line and a sun. Like the other tile recipes it sets no pen or brush
// itself and draws with the painter as it stands after tileGlyph, measuring from the rectangle
// that call returns.
void drawTileAlbum(QPainter& p, const Entry& e) {
  const QRectF s = tileGlyph(p, e, 0.26);
  p.drawRoundedRect(s, 3, 3);
  QPolygonF hill;
  hill << QPointF(s.left() + s.width() * 0.12, s.bottom() - s.height() * 0.18)
       << QPointF(s.left() + s.width() * 0.42, s.top() + s.height() * 0.45)
       << QPointF(s.left() + s.width() * 0.62, s.top() + s.height() * 0.65)
       << QPointF(s.left() + s.width() * 0.74, s.top() + s.height() * 0.55)
       << QPointF(s.right() - s.width() * 0.12, s.bottom() - s.height() * 0.18);
  p.drawPolyline(hill);
  p.drawEllipse(QPointF(s.left() + s.width() * 0.72, s.top() + s.height() * 0.28), s.width() * 0.08,
                s.width() * 0.08);
}

// A camera body with a hump on top and a round lens. The body takes 0.22 to 0.88 of the glyph's
// height, which leaves room above it for the hump.
void drawTileCamera(QPainter& p, const Entry& e) {
  const QRectF s = tileGlyph(p, e, 0.24);
  const QRectF body(s.left(), s.top() + s.height() * 0.22, s.width(), s.height() * 0.66);
  QPainterPath path;
  path.addRoundedRect(body, 3, 3);
  // The hump is an open subpath that starts and ends on the body's top edge, so it needs no line
  // of its own there. It has to follow the body if that moves.
  path.moveTo(s.left() + s.width() * 0.32, body.top());
  path.lineTo(s.left() + s.width() * 0.40, s.top() + s.height() * 0.08);
  path.lineTo(s.left() + s.width() * 0.60, s.top() + s.height() * 0.08);
  path.lineTo(s.left() + s.width() * 0.68, body.top());
  p.drawPath(path);
  p.drawEllipse(body.center(), body.height() * 0.28, body.height() * 0.28);
}

// A folder outline whose tab covers the left 38 percent, then slopes down to the sheet's top edge
// at 0.26 of the height. The separate line at 0.40 marks the front flap.
void drawTileFile(QPainter& p, const Entry& e) {
  const QRectF s = tileGlyph(p, e, 0.25);
  QPainterPath folder;
  folder.moveTo(s.left(), s.top() + s.height() * 0.12);
  folder.lineTo(s.left() + s.width() * 0.38, s.top() + s.height() * 0.12);
  folder.lineTo(s.left() + s.width() * 0.48, s.top() + s.height() * 0.26);
  folder.lineTo(s.right(), s.top() + s.height() * 0.26);
  folder.lineTo(s.right(), s.bottom() - s.height() * 0.08);
  folder.lineTo(s.left(), s.bottom() - s.height() * 0.08);
  folder.closeSubpath();
  p.drawPath(folder);
  p.drawLine(QPointF(s.left(), s.top() + s.height() * 0.40),
             QPointF(s.right(), s.top() + s.height() * 0.40));
}

// A head and shoulders with a headset. The headset is sized in multiples of the head radius r, so
// changing r scales both together.
void drawTileAgent(QPainter& p, const Entry& e) {
  const QRectF s = tileGlyph(p, e, 0.24);
  const QPointF head(s.center().x(), s.top() + s.height() * 0.40);
  const double r = s.width() * 0.20;
  p.drawEllipse(head, r, r);
  // Headset: an arc over the head with two ear pads.
  const QRectF arc(head.x() - r * 1.55, head.y() - r * 1.6, r * 3.1, r * 3.1);
  p.drawArc(arc, 20 * 16, 140 * 16);
  // The pads sit at 1.45 r because the arc above has radius 1.55 r and stops 20 degrees above the
  // horizontal, where its half width is 1.55 r * cos 20, about 1.46 r.
  p.drawLine(QPointF(head.x() - r * 1.45, head.y() - r * 0.1),
             QPointF(head.x() - r * 1.45, head.y() + r * 0.5));
  p.drawLine(QPointF(head.x() + r * 1.45, head.y() - r * 0.1),
             QPointF(head.x() + r * 1.45, head.y() + r * 0.5));
  QPainterPath shoulders;
  shoulders.moveTo(s.left() + s.width() * 0.14, s.bottom());
  shoulders.cubicTo(s.left() + s.width() * 0.18, s.top() + s.height() * 0.62,
                    s.right() - s.width() * 0.18, s.top() + s.height() * 0.62,
                    s.right() - s.width() * 0.14, s.bottom());
  p.drawPath(shoulders);
}

void drawTileClose(QPainter& p, const Entry& e) {
  const QRectF s = tileGlyph(p, e, 0.27, 0.055);
  // A power sign: an open ring and a bar.
  p.drawArc(s, 120 * 16, 300 * 16);
  // The ring runs from 120 degrees through 300 more and stops at 60, so the opening is 60 degrees
  // wide and centred on the top. The bar passes through it, from slightly above the ring down to
  // the centre.
  p.drawLine(QPointF(s.center().x(), s.top() - s.height() * 0.06),
             QPointF(s.center().x(), s.center().y()));
}

// A thin chevron pointing up or down (the entry's text), as beside a fold toggle.
void drawChevron(QPainter& p, const Entry& e) {
  const QRectF s = square(e, side(e) * 0.2);
  // The exact text "up" points the chevron upwards; other text gives a downward one.
  const bool up = e.text == QLatin1String("up");
  const double top = s.top() + s.height() * 0.3;
  const double bottom = s.bottom() - s.height() * 0.3;
  QPolygonF line;
  line << QPointF(s.left(), up ? bottom : top) << QPointF(s.center().x(), up ? top : bottom)
       << QPointF(s.right(), up ? bottom : top);
  p.setPen(strokeOf(e, 0, side(e) * 0.1));
  p.setBrush(Qt::NoBrush);
  p.drawPolyline(line);
}

// A page with a folded corner, a coloured band and a label.
void drawDocument(QPainter& p, const Entry& e) {
  // The side margins of 12 percent leave room for the band, which sticks out to the left by 6
  // percent. In a picture 100 wide the page covers 12 to 88 and the band about 6 to 71.
  const QRectF b = bounds(e).adjusted(e.points.width() * 0.12, 1, -e.points.width() * 0.12, -1);
  const double fold = b.width() * 0.30;
  QPainterPath page;
  page.moveTo(b.topLeft());
  page.lineTo(b.right() - fold, b.top());
  page.lineTo(b.right(), b.top() + fold);
  page.lineTo(b.bottomRight());
  page.lineTo(b.bottomLeft());
  page.closeSubpath();
  p.fillPath(page, colour(e, 0));
  p.setPen(QPen(colour(e, 1), 1));
  p.drawPath(page);
  QPainterPath corner;
  corner.moveTo(b.right() - fold, b.top());
  corner.lineTo(b.right() - fold, b.top() + fold);
  corner.lineTo(b.right(), b.top() + fold);
  p.drawPath(corner);
  const QRectF band(b.left() - e.points.width() * 0.06, b.top() + b.height() * 0.52,
                    b.width() * 0.86, b.height() * 0.30);
  p.setPen(Qt::NoPen);
  p.setBrush(colour(e, 1));
  p.drawRoundedRect(band, 2, 2);
  QFont font(QStringLiteral("Noto Sans CJK SC"));
  font.setWeight(QFont::Bold);
  // The label follows the band's height but doesn't go below 4, which also keeps the pixel size
  // positive for very small entries.
  font.setPixelSize(std::max(4, int(band.height() * 0.62)));
  p.setPen(colour(e, 2));
  p.setFont(font);
  p.drawText(band, Qt::AlignCenter, e.text);
}

// Builds the outline of a message bubble: pointer above 0 puts the tip on the right, below 0 on
// the left, and 0 leaves it out. The pointer side gives up 6 points of width for the tip. With w =
// 40 and the pointer on the right, the body covers 0.5 to 34 and the tip reaches 39.5.
void bubblePath(QPainterPath& path, const Entry& e, int pointer) {
  const double w = e.points.width(), h = e.points.height();
  const double radius = 4;
  const double left = pointer < 0 ? 6 : 0.5, right = pointer > 0 ? w - 6 : w - 0.5;
  path.addRoundedRect(QRectF(left, 0.5, right - left, h - 1), radius, radius);
  if (pointer != 0) {
    const double edge = pointer > 0 ? right : left, tip = pointer > 0 ? w - 0.5 : 0.5;
    QPainterPath triangle;
    // The pointer sits at fixed heights of 12 to 24 points, whatever the bubble's size. An entry
    // needs a height of about 29 points for it to meet the straight part of the side above the
    // rounded corner.
    triangle.moveTo(edge, 12);
    triangle.lineTo(tip, 18);
    triangle.lineTo(edge, 24);
    triangle.closeSubpath();
    // Merging the shapes removes the edge they share, so drawBubble strokes one outline with no
    // line between body and pointer.
    path = path.united(triangle);
  }
}

void drawBubble(QPainter& p, const Entry& e, int pointer) {
  QPainterPath path;
  bubblePath(path, e, pointer);
  p.fillPath(path, colour(e, 0));
  // A fully transparent second colour means a bubble without an outline.
  if (colour(e, 1).alpha() > 0) {
    p.setPen(QPen(colour(e, 1), 1));
    p.drawPath(path);
  }
}

void drawBubbleRight(QPainter& p, const Entry& e) { drawBubble(p, e, 1); }
void drawBubbleLeft(QPainter& p, const Entry& e) { drawBubble(p, e, -1); }
void drawBubblePlain(QPainter& p, const Entry& e) {
  QPainterPath path;
  // The half point inset keeps the whole 1 point outline inside the picture, since a stroke is
  // centred on its path.
  path.addRoundedRect(bounds(e).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  p.fillPath(path, colour(e, 0));
  p.setPen(QPen(colour(e, 1), 1));
  p.drawPath(path);
}

// A person on a disc.
void drawAvatar(QPainter& p, const Entry& e) {
  const QRectF s = square(e);
  QPainterPath disc;
  disc.addEllipse(s);
  p.fillPath(disc, colour(e, 0));
  // The shoulders are an ellipse centred below the disc, from 0.66 to 1.38 of its width, and this
  // clip cuts them off at the disc's edge. It is still set on the painter on return.
  p.setClipPath(disc);
  p.setPen(Qt::NoPen);
  p.setBrush(colour(e, 1));
  const double w = s.width();
  p.drawEllipse(QPointF(s.center().x(), s.top() + w * 0.40), w * 0.19, w * 0.19);
  p.drawEllipse(QPointF(s.center().x(), s.top() + w * 1.02), w * 0.40, w * 0.36);
}

// A rating face: a disc with eyes and a mouth whose curve goes from a frown (level 1) to a
// broad smile (level 5).
void drawIconFace(QPainter& p, const Entry& e) {
  const QRectF s = disc(p, e, Qt::NoPen);
  const double w = s.width();
  const QPointF c = s.center();
  p.setBrush(colour(e, 1));
  p.drawEllipse(QPointF(c.x() - w * 0.17, c.y() - w * 0.10), w * 0.065, w * 0.065);
  p.drawEllipse(QPointF(c.x() + w * 0.17, c.y() - w * 0.10), w * 0.065, w * 0.065);
  // Text that isn't a number converts to 0 and is therefore drawn as level 1; values above 5
  // become 5.
  const int level = std::clamp(e.text.toInt(), 1, 5);
  const double bend = (level - 3) * w * 0.055;  // below 0: the corners hang down
  // Moving the mouth's ends by half the bend against its direction keeps the curve centred at 0.20
  // w below the middle. For w = 100, level 5 has a bend of 11, ends at 14.5 and a lowest point at
  // 25.5; level 1 swaps these two, and level 3 is a straight line at 20.
  const double mouthY = c.y() + w * 0.20 - bend * 0.5;
  QPainterPath mouth;
  mouth.moveTo(c.x() - w * 0.20, mouthY);
  // A quadratic curve reaches half way to its control point, hence twice the bend.
  mouth.quadTo(QPointF(c.x(), mouthY + 2 * bend), QPointF(c.x() + w * 0.20, mouthY));
  p.setPen(strokeOf(e, 1, w * 0.07));
  // The eyes left a solid brush behind, which would fill the curved mouth.
  p.setBrush(Qt::NoBrush);
  p.drawPath(mouth);
}

// A closed folder: a tab on the back sheet, the front sheet lighter.
void drawFolder(QPainter& p, const Entry& e) {
  const QRectF b = bounds(e).adjusted(1, e.points.height() * 0.14, -1, -e.points.height() * 0.10);
  QPainterPath back;
  back.setFillRule(Qt::WindingFill);  // the tab overlaps the sheet: fill both, no hole
  back.addRoundedRect(b, 3, 3);
  back.addRoundedRect(
      QRectF(b.left(), b.top() - b.height() * 0.12, b.width() * 0.42, b.height() * 0.30), 3, 3);
  p.fillPath(back, colour(e, 0));
  QPainterPath front;
  // The front sheet begins 18 percent down, exactly where the tab ends (-12 + 30), so the tab's
  // lower rounded corners don't show.
  front.addRoundedRect(b.adjusted(0, b.height() * 0.18, 0, 0), 3, 3);
  p.fillPath(front, colour(e, 1));
}

// The whole picture in one colour (hairlines, separators).
void drawFill(QPainter& p, const Entry& e) { p.fillRect(bounds(e), colour(e, 0)); }

// A thin cross, as on a sheet's close button.
void drawCross(QPainter& p, const Entry& e) {
  const double s = side(e);
  p.setPen(strokeOf(e, 0, s * 0.08));
  // The cross is measured from the origin by the side length alone and isn't centred in an oblong
  // picture.
  p.drawLine(QPointF(s * 0.18, s * 0.18), QPointF(s * 0.82, s * 0.82));
  p.drawLine(QPointF(s * 0.82, s * 0.18), QPointF(s * 0.18, s * 0.82));
}

}  // namespace

// The table is built on the first call and stays in place, so the pointers findRecipe hands out
// remain valid. The colour count must cover the highest index its function uses: drawDocument
// reads colours 0 to 2 and is listed with 3. Functions that read the entry's text are marked true,
// so that an entry without text is rejected.
const std::vector<Recipe>& recipes() {
  static const std::vector<Recipe> all = {
      {"picture", 3, false, drawPicture},
      {"play", 2, false, drawPlay},
      {"pause", 2, false, drawPause},
      {"back", 1, false, drawBack},
      {"download", 2, false, drawDownload},
      {"retry", 2, false, drawRetry},
      {"help", 1, false, drawHelp},
      {"refresh", 1, false, drawRefresh},
      {"success", 2, false, drawSuccess},
      {"tile-album", 2, false, drawTileAlbum},
      {"tile-camera", 2, false, drawTileCamera},
      {"tile-file", 2, false, drawTileFile},
      {"tile-agent", 2, false, drawTileAgent},
      {"tile-close", 2, false, drawTileClose},
      {"document", 3, true, drawDocument},
      {"chevron", 1, true, drawChevron},
      {"bubble-right", 2, false, drawBubbleRight},
      {"bubble-left", 2, false, drawBubbleLeft},
      {"bubble-plain", 2, false, drawBubblePlain},
      {"avatar", 2, false, drawAvatar},
      {"face", 2, true, drawIconFace},
      {"folder", 2, false, drawFolder},
      {"fill", 1, false, drawFill},
      {"cross", 1, false, drawCross},
  };
  return all;
}

// Matches the exact name, and the first hit wins, so a name used in two families would hide the
// later one. The result points into the family's table and isn't the caller's to free.
const Recipe* findRecipe(const QString& name) {
  for (const Recipe& r : recipes()) {
    if (r.name == name) return &r;
  }
  for (const Recipe& r : inputRecipes()) {
    if (r.name == name) return &r;
  }
  for (const Recipe& r : cameraRecipes()) {
    if (r.name == name) return &r;
  }
  for (const Recipe& r : toolboxRecipes()) {
    if (r.name == name) return &r;
  }
  for (const Recipe& r : editorRecipes()) {
    if (r.name == name) return &r;
  }
  return nullptr;
}

}  // namespace ovra::bundle
