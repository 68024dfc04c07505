/*
 * Draws two sets of images for the picture editor: the glyphs of its tools, handed out as recipes
 * by editorRecipes(), and a set of stickers, which drawStickers() writes to disk itself. A sticker
 * is a closure that paints in a square of side s at phase t; drawStickers() walks the list,
 * renderSticker() sets up a transparent image and the transforms, and the closure paints through
 * the shape helpers. Stills become PNG files and animated ones GIF files, at two scales. Geometry
 * is given in fractions of the side throughout, with y growing downwards.
 */
#include "EditorIconPainter.h"

#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>
#include <QString>
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "GifWriter.h"
#include "IconPainter.h"
#include "ImageManifest.h"
#include "RecipeShapes.h"
#include "platform/foundation/Paths.h"

namespace ovra::bundle {
namespace {

using Entry = ManifestEntry;

// The glyphs that use this measure from the painter's origin, so an entry that is not square gets
// its glyph at the top left: 30 by 24 points gives s = 24 and leaves the right 6 empty.
double sideOf(const Entry& e) { return std::min(e.points.width(), e.points.height()); }

// Round caps reach half the pen's width past a line's ends, so glyphs keep their end points well
// inside the square.
QPen roundPen(const QColor& c, double width) {
  QPen pen(c, width);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

// Rotate: a square outline with an arrow turning a quarter over its top.
void drawRotate(QPainter& p, const Entry& e) {
  const double s = sideOf(e);
  p.setPen(roundPen(e.colours.at(0), s * 0.08));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(s * 0.14, s * 0.42, s * 0.46, s * 0.44));
  QPainterPath arc;
  arc.moveTo(s * 0.30, s * 0.28);
  arc.cubicTo(QPointF(s * 0.46, s * 0.10), QPointF(s * 0.76, s * 0.14),
              QPointF(s * 0.82, s * 0.40));
  p.drawPath(arc);
  QPolygonF head;
  // The middle point is the arrow's tip, placed just below the arc's end at (0.82, 0.40) so that
  // head and arc meet.
  head << QPointF(s * 0.68, s * 0.34) << QPointF(s * 0.82, s * 0.44) << QPointF(s * 0.92, s * 0.30);
  p.drawPolyline(head);
}

// Done: a tick.
void drawTick(QPainter& p, const Entry& e) {
  const double s = sideOf(e);
  p.setPen(roundPen(e.colours.at(0), s * 0.09));
  QPolygonF tick;
  tick << QPointF(s * 0.16, s * 0.52) << QPointF(s * 0.40, s * 0.76) << QPointF(s * 0.86, s * 0.26);
  p.drawPolyline(tick);
}

// Square mosaic: a three by three board of cells, every other one filled.
void drawMosaic(QPainter& p, const Entry& e) {
  const double s = sideOf(e);
  // Three cells take 0.72 of the side and the rest is halved into margins, so the board runs from
  // 0.14 to 0.86.
  const double cell = s * 0.24, left = (s - 3 * cell) / 2;
  p.setPen(roundPen(e.colours.at(0), s * 0.05));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(left, left, 3 * cell, 3 * cell), s * 0.06, s * 0.06);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      // An even sum picks the four corners and the centre, five cells of nine: (0,0) and (1,1) are
      // filled, (0,1) is not.
      if ((i + j) % 2 == 0)
        p.fillRect(QRectF(left + i * cell, left + j * cell, cell, cell), e.colours.at(0));
    }
  }
}

// Image brush: a paint brush at a slant over a dab of paint.
void drawBrush(QPainter& p, const Entry& e) {
  const double s = sideOf(e);
  const QColor c = e.colours.at(0);
  // The move and the turn below must not leak into what the caller paints next, hence the save
  // here and the restore at the end.
  p.save();
  // From here the origin is the centre of the square and the brush is drawn upright, handle
  // towards negative y. Qt turns clockwise, so 45 degrees leans the handle to the upper right and
  // puts the tip at the lower left.
  p.translate(s * 0.5, s * 0.5);
  p.rotate(45);
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawRoundedRect(QRectF(-s * 0.06, -s * 0.46, s * 0.12, s * 0.46), s * 0.05, s * 0.05);
  p.drawRect(QRectF(-s * 0.10, -s * 0.02, s * 0.20, s * 0.08));
  QPainterPath tip;
  // The collar above ends at 0.06, so starting at 0.08 leaves a thin gap that sets the bristles
  // apart.
  tip.moveTo(-s * 0.10, s * 0.08);
  tip.cubicTo(QPointF(-s * 0.12, s * 0.30), QPointF(0, s * 0.40), QPointF(s * 0.02, s * 0.44));
  tip.cubicTo(QPointF(s * 0.06, s * 0.30), QPointF(s * 0.12, s * 0.22),
              QPointF(s * 0.10, s * 0.08));
  tip.closeSubpath();
  p.drawPath(tip);
  p.restore();
}

// The mosaic brush's stamp: a soft round dab with a ragged edge (only its shape is used).
void drawStamp(QPainter& p, const Entry& e) {
  const double s = sideOf(e);
  QPainterPath blob;
  const int n = 18;
  for (int i = 0; i <= n; ++i) {
    const double a = 2 * M_PI * i / n;
    // The two waves give the ragged edge. The radius stays between 0.31 and 0.49 of the side, so
    // the blob cannot cross the square's edge; larger factors could clip it. At i = 0 it is 0.40 +
    // 0 + 0.03 = 0.43.
    const double r = s * (0.40 + 0.06 * std::sin(5 * a) + 0.03 * std::cos(3 * a));
    const QPointF q(s / 2 + r * std::cos(a), s / 2 + r * std::sin(a));
    // Without a moveTo the path would start at the origin and drag a wedge into the blob. The loop
    // runs to i = n, so the last point falls on the first again.
    if (i == 0) {
      blob.moveTo(q);
    } else {
      blob.lineTo(q);
    }
  }
  p.fillPath(blob, e.colours.at(0));
}

// Sticker tool: a square sticker with its corner peeling.
void drawSticker(QPainter& p, const Entry& e) {
  const double s = sideOf(e);
  p.setPen(roundPen(e.colours.at(0), s * 0.07));
  p.setBrush(Qt::NoBrush);
  QPainterPath sheet;
  // The lower right corner is cut off between (0.84, 0.58) and (0.58, 0.84); the two lines drawn
  // later meet at (0.58, 0.58) and turn the cut into a folded flap.
  sheet.moveTo(s * 0.16, s * 0.16);
  sheet.lineTo(s * 0.84, s * 0.16);
  sheet.lineTo(s * 0.84, s * 0.58);
  sheet.lineTo(s * 0.58, s * 0.84);
  sheet.lineTo(s * 0.16, s * 0.84);
  sheet.closeSubpath();
  p.drawPath(sheet);
  p.drawLine(QPointF(s * 0.58, s * 0.84), QPointF(s * 0.58, s * 0.58));
  p.drawLine(QPointF(s * 0.58, s * 0.58), QPointF(s * 0.84, s * 0.58));
  // From 200 to 340 degrees is the lower part of the ellipse, which reads as a smile.
  p.drawArc(QRectF(s * 0.30, s * 0.34, s * 0.30, s * 0.22), 200 * 16, 140 * 16);
}

// Cut: a pair of scissors.
void drawCut(QPainter& p, const Entry& e) {
  const double s = sideOf(e);
  p.setPen(roundPen(e.colours.at(0), s * 0.07));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QRectF(s * 0.12, s * 0.62, s * 0.24, s * 0.24));
  p.drawEllipse(QRectF(s * 0.64, s * 0.62, s * 0.24, s * 0.24));
  // The blades mirror each other about the middle, x to 1 - x, and cross at half the width, about
  // 0.40 down. Moving one end means moving its mirror too.
  p.drawLine(QPointF(s * 0.32, s * 0.66), QPointF(s * 0.70, s * 0.12));
  p.drawLine(QPointF(s * 0.68, s * 0.66), QPointF(s * 0.30, s * 0.12));
}

// --- Stickers -----------------------------------------------------------------------------

constexpr double kStickerPoints = 60;
// Pixels per point, also written into the file names: 60 points give images of 120 and 180 pixels.
constexpr int kStickerScales[] = {2, 3};
constexpr int kStickerFrames = 8;
constexpr int kStickerDelayCs = 8;

// Draws sticker n at animation phase t (0..1) in a square of side s points.
using StickerDrawing = std::function<void(QPainter&, double s, double t)>;

// Starts at the lower tip, climbs the left side to the notch and comes back down the right, ending
// where it began, so the outline is closed. The control points at 1.5r only pull the curve: the
// heart itself reaches about 0.85r to each side of c.
QPainterPath heartPath(QPointF c, double r) {
  QPainterPath h;
  h.moveTo(c.x(), c.y() + r * 0.9);
  h.cubicTo(QPointF(c.x() - r * 1.5, c.y() - r * 0.1), QPointF(c.x() - r * 0.7, c.y() - r * 1.3),
            QPointF(c.x(), c.y() - r * 0.45));
  h.cubicTo(QPointF(c.x() + r * 0.7, c.y() - r * 1.3), QPointF(c.x() + r * 1.5, c.y() - r * 0.1),
            QPointF(c.x(), c.y() + r * 0.9));
  return h;
}

// Ten points 36 degrees apart, the even ones on the outer radius and the odd ones on the inner.
// The first is at -90 degrees, which is straight up; turn is in radians and rotates clockwise on
// screen.
QPainterPath starPath(QPointF c, double outer, double inner, double turn = 0) {
  QPainterPath path;
  for (int i = 0; i < 10; ++i) {
    const double a = -M_PI / 2 + turn + i * M_PI / 5;
    const double r = i % 2 == 0 ? outer : inner;
    const QPointF q(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
    if (i == 0) {
      path.moveTo(q);
    } else {
      path.lineTo(q);
    }
  }
  path.closeSubpath();
  return path;
}

// The union of a path's overlapping parts, so that an outline runs round the whole shape.
QPainterPath merged(const QPainterPath& path) {
  QPainterPath out;
  // Curves are flattened to polygons and joined one at a time. Drawn unmerged, overlapping parts
  // would show outlines across the shape and, under the path's default odd-even fill, holes where
  // two of them overlap. Parts need not be closed beforehand, since each is closed here.
  for (const QPolygonF& poly : path.toSubpathPolygons()) {
    QPainterPath part;
    part.addPolygon(poly);
    part.closeSubpath();
    out = out.united(part);
  }
  return out;
}

// A white outline around a sticker's shape, as die-cut stickers have.
void die(QPainter& p, const QPainterPath& shape, const QColor& fill, double s) {
  // The pen is centred on the edge, so half its width, 0.03 of s, lies outside the shape and half
  // covers the fill. Pen and brush stay set afterwards, so callers choose their own before adding
  // details.
  p.setPen(roundPen(Qt::white, s * 0.06));
  p.setBrush(fill);
  p.drawPath(shape);
}

// Places eyes and mouth relative to a head of radius r around c. A smile uses the lower part of
// the mouth's ellipse, 200 to 340 degrees; otherwise 20 to 160, the upper part, turns it down.
void face(QPainter& p, QPointF c, double r, const QColor& ink, bool smile = true) {
  p.setPen(Qt::NoPen);
  p.setBrush(ink);
  p.drawEllipse(QPointF(c.x() - r * 0.35, c.y() - r * 0.15), r * 0.11, r * 0.14);
  p.drawEllipse(QPointF(c.x() + r * 0.35, c.y() - r * 0.15), r * 0.11, r * 0.14);
  p.setPen(roundPen(ink, r * 0.1));
  p.setBrush(Qt::NoBrush);
  const QRectF mouth(c.x() - r * 0.4, c.y() - r * 0.15, r * 0.8, r * 0.6);
  p.drawArc(mouth, smile ? 200 * 16 : 20 * 16, 140 * 16);
}

// A sticker's position in this list becomes the number in its file name, so inserting or
// reordering entries renames the files after it; add new ones at the end. The flag decides between
// one PNG and a GIF of several frames, and a still's closure ignores t. The list is built once, on
// the first call.
const std::vector<std::pair<bool, StickerDrawing>>& stickerDrawings() {
  static const std::vector<std::pair<bool, StickerDrawing>> all = {
      // 0 a red heart
      {false,
       [](QPainter& p, double s, double) {
         die(p, heartPath(QPointF(s / 2, s * 0.52), s * 0.34), QColor(240, 68, 82), s);
       }},
      // 1 a gold star
      {false,
       [](QPainter& p, double s, double) {
         die(p, starPath(QPointF(s / 2, s * 0.54), s * 0.42, s * 0.18), QColor(255, 196, 30), s);
       }},
      // 2 a beating heart (animated)
      {true,
       [](QPainter& p, double s, double t) {
         // The size swings between 0.86 and 1.14 and is 1 at both t = 0 and t = 1, so the loop
         // closes without a jump. At t = 0.25 the radius is 0.30 * 1.14 = 0.342 of s.
         const double beat = 1 + 0.14 * std::sin(2 * M_PI * t);
         die(p, heartPath(QPointF(s / 2, s * 0.52), s * 0.30 * beat), QColor(255, 92, 138), s);
       }},
      // 3 a smiling sun
      {false,
       [](QPainter& p, double s, double) {
         const QPointF c(s / 2, s / 2);
         p.setPen(roundPen(QColor(255, 170, 0), s * 0.06));
         // Twelve rays, 30 degrees apart. With round caps they begin at 0.32 - 0.03 = 0.29 of s,
         // which is where the disc's white outline ends.
         for (int i = 0; i < 12; ++i) {
           const double a = i * M_PI / 6;
           p.drawLine(c + QPointF(std::cos(a), std::sin(a)) * s * 0.32,
                      c + QPointF(std::cos(a), std::sin(a)) * s * 0.45);
         }
         QPainterPath disc;
         disc.addEllipse(c, s * 0.26, s * 0.26);
         die(p, disc, QColor(255, 205, 40), s);
         face(p, c, s * 0.26, QColor(120, 60, 0));
       }},
      // 4 a yellow smiley
      {false,
       [](QPainter& p, double s, double) {
         QPainterPath disc;
         disc.addEllipse(QPointF(s / 2, s / 2), s * 0.40, s * 0.40);
         die(p, disc, QColor(255, 214, 64), s);
         face(p, QPointF(s / 2, s / 2), s * 0.40, QColor(90, 60, 20));
       }},
      // 5 a speech bubble saying 赞
      {false,
       [](QPainter& p, double s, double) {
         QPainterPath bubble;
         bubble.addRoundedRect(QRectF(s * 0.08, s * 0.12, s * 0.84, s * 0.60), s * 0.18, s * 0.18);
         QPolygonF tail;
         // The first point is repeated at the end to close the tail. Its top lies inside the
         // bubble, so the union has one outline round both.
         tail << QPointF(s * 0.26, s * 0.66) << QPointF(s * 0.20, s * 0.90)
              << QPointF(s * 0.46, s * 0.68) << QPointF(s * 0.26, s * 0.66);
         QPainterPath tailPath;
         tailPath.addPolygon(tail);
         die(p, bubble.united(tailPath), QColor(28, 105, 212), s);
         QFont font;
         // The font size is in the painter's units, not device pixels: s = 60 gives 24, which the
         // painter's scale then enlarges along with the shapes.
         font.setPixelSize(int(s * 0.40));
         font.setBold(true);
         p.setFont(font);
         p.setPen(Qt::white);
         // The same rectangle as the bubble's body, so the text is centred there and the tail does
         // not pull it down.
         p.drawText(QRectF(s * 0.08, s * 0.12, s * 0.84, s * 0.60), Qt::AlignCenter,
                    QStringLiteral("赞"));
       }},
      // 6 a cat face
      {false,
       [](QPainter& p, double s, double) {
         QPainterPath head;
         head.addEllipse(QPointF(s / 2, s * 0.56), s * 0.36, s * 0.30);
         QPolygonF left;
         // Both ears repeat their first point to close, and their lower corners reach into the
         // head so that the union leaves no seam.
         left << QPointF(s * 0.18, s * 0.42) << QPointF(s * 0.22, s * 0.12)
              << QPointF(s * 0.42, s * 0.30) << QPointF(s * 0.18, s * 0.42);
         QPolygonF right;
         right << QPointF(s * 0.82, s * 0.42) << QPointF(s * 0.78, s * 0.12)
               << QPointF(s * 0.58, s * 0.30) << QPointF(s * 0.82, s * 0.42);
         QPainterPath ears;
         ears.addPolygon(left);
         ears.addPolygon(right);
         die(p, head.united(ears), QColor(250, 160, 80), s);
         face(p, QPointF(s / 2, s * 0.56), s * 0.30, QColor(70, 40, 20));
         p.setPen(roundPen(QColor(70, 40, 20), s * 0.02));
         // The sign mirrors the whiskers: on the left they run from x = 0.34 to 0.10 of s, on the
         // right from 0.66 to 0.90.
         for (int side = -1; side <= 1; side += 2) {
           p.drawLine(QPointF(s / 2 + side * s * 0.16, s * 0.62),
                      QPointF(s / 2 + side * s * 0.40, s * 0.58));
           p.drawLine(QPointF(s / 2 + side * s * 0.16, s * 0.66),
                      QPointF(s / 2 + side * s * 0.40, s * 0.70));
         }
       }},
      // 7 a twinkling star (animated)
      {true,
       [](QPainter& p, double s, double t) {
         // Full size at t = 0, half size at t = 0.5, and back again.
         const double glow = 0.75 + 0.25 * std::cos(2 * M_PI * t);
         // Over a whole cycle the star turns by 0.4 pi, or 72 degrees. That is one point of five,
         // so the end looks just like the start and the loop does not jerk.
         die(p, starPath(QPointF(s / 2, s / 2), s * 0.42 * glow, s * 0.16 * glow, M_PI * 0.4 * t),
             QColor(255, 220, 60), s);
       }},
      // 8 a crown
      {false,
       [](QPainter& p, double s, double) {
         QPolygonF crown;
         // Runs from the lower left corner over three peaks to the lower right; closeSubpath adds
         // the base line, which the outline needs.
         crown << QPointF(s * 0.12, s * 0.74) << QPointF(s * 0.12, s * 0.32)
               << QPointF(s * 0.32, s * 0.52) << QPointF(s * 0.50, s * 0.22)
               << QPointF(s * 0.68, s * 0.52) << QPointF(s * 0.88, s * 0.32)
               << QPointF(s * 0.88, s * 0.74);
         QPainterPath path;
         path.addPolygon(crown);
         path.closeSubpath();
         die(p, path, QColor(250, 190, 20), s);
         p.setPen(Qt::NoPen);
         p.setBrush(QColor(230, 50, 70));
         p.drawEllipse(QPointF(s * 0.50, s * 0.60), s * 0.06, s * 0.06);
       }},
      // 9 a rainbow
      {false,
       [](QPainter& p, double s, double) {
         const QColor bands[] = {QColor(240, 70, 70), QColor(255, 170, 40), QColor(250, 220, 60),
                                 QColor(90, 190, 90), QColor(60, 140, 230)};
         for (int i = 0; i < 5; ++i) {
           // The radii fall from 0.44 to 0.20 in steps of 0.06, while the pen is 0.065 wide, so
           // neighbouring bands overlap slightly and no gap shows. Flat caps keep the feet level.
           const double r = s * (0.44 - i * 0.06);
           p.setPen(QPen(bands[i], s * 0.065, Qt::SolidLine, Qt::FlatCap));
           p.drawArc(QRectF(s / 2 - r, s * 0.70 - r, 2 * r, 2 * r), 0, 180 * 16);
         }
       }},
      // 10 a cloud
      {false,
       [](QPainter& p, double s, double) {
         QPainterPath cloud;
         // The two outer puffs end at 0.58 + 0.17 and 0.60 + 0.15, both 0.75, as does the
         // rectangle; that gives the cloud its flat base.
         cloud.addEllipse(QPointF(s * 0.34, s * 0.58), s * 0.20, s * 0.17);
         cloud.addEllipse(QPointF(s * 0.54, s * 0.46), s * 0.22, s * 0.22);
         cloud.addEllipse(QPointF(s * 0.70, s * 0.60), s * 0.18, s * 0.15);
         cloud.addRect(QRectF(s * 0.30, s * 0.58, s * 0.42, s * 0.17));
         die(p, merged(cloud), QColor(235, 244, 255), s);
       }},
      // 11 a flower
      {false,
       [](QPainter& p, double s, double) {
         QPainterPath petals;
         for (int i = 0; i < 6; ++i) {
           const double a = i * M_PI / 3;
           // Petal centres are 0.22 of s apart with a radius of 0.16, so neighbours overlap and
           // need merging. A small hole stays in the middle, which the yellow disc drawn last
           // covers together with its white edge.
           petals.addEllipse(
               QPointF(s / 2 + std::cos(a) * s * 0.22, s / 2 + std::sin(a) * s * 0.22), s * 0.16,
               s * 0.16);
         }
         die(p, merged(petals), QColor(255, 130, 180), s);
         p.setPen(Qt::NoPen);
         p.setBrush(QColor(255, 210, 60));
         p.drawEllipse(QPointF(s / 2, s / 2), s * 0.13, s * 0.13);
       }},
      // 12 a bobbing balloon (animated)
      {true,
       [](QPainter& p, double s, double t) {
         const double dy = s * 0.06 * std::sin(2 * M_PI * t);
         p.setPen(roundPen(QColor(120, 120, 120), s * 0.02));
         // Drawn before the balloon, which hides the string's upper end. Only that end moves with
         // dy; the lower one stays put, so the string seems held.
         p.drawLine(QPointF(s / 2, s * 0.66 + dy), QPointF(s * 0.46, s * 0.96));
         QPainterPath balloon;
         balloon.addEllipse(QPointF(s / 2, s * 0.40 + dy), s * 0.26, s * 0.30);
         die(p, balloon, QColor(80, 170, 250), s);
         p.setPen(Qt::NoPen);
         p.setBrush(QColor(255, 255, 255, 150));
         p.drawEllipse(QPointF(s * 0.42, s * 0.30 + dy), s * 0.05, s * 0.08);
       }},
      // 13 a gift box
      {false,
       [](QPainter& p, double s, double) {
         QPainterPath box;
         box.addRect(QRectF(s * 0.16, s * 0.40, s * 0.68, s * 0.46));
         // The lid starts at 0.28 and ends at 0.42, overlapping the box from 0.40 so that the two
         // merge into one shape.
         box.addRect(QRectF(s * 0.12, s * 0.28, s * 0.76, s * 0.14));
         die(p, merged(box), QColor(230, 70, 90), s);
         // The ribbon runs from the lid's top at 0.28 to the box's bottom at 0.86, painted after
         // the outline and so over it.
         p.fillRect(QRectF(s * 0.45, s * 0.28, s * 0.10, s * 0.58), QColor(255, 210, 60));
         p.setPen(roundPen(QColor(255, 210, 60), s * 0.05));
         p.setBrush(Qt::NoBrush);
         p.drawEllipse(QRectF(s * 0.30, s * 0.14, s * 0.18, s * 0.14));
         p.drawEllipse(QRectF(s * 0.52, s * 0.14, s * 0.18, s * 0.14));
       }},
      // 14 a slice of cake
      {false,
       [](QPainter& p, double s, double) {
         QPolygonF slice;
         slice << QPointF(s * 0.14, s * 0.80) << QPointF(s * 0.86, s * 0.80)
               << QPointF(s * 0.86, s * 0.46) << QPointF(s * 0.14, s * 0.62);
         QPainterPath path;
         path.addPolygon(slice);
         path.closeSubpath();
         die(p, path, QColor(250, 225, 180), s);
         p.fillRect(QRectF(s * 0.14, s * 0.66, s * 0.72, s * 0.05), QColor(240, 120, 150));
         p.setPen(Qt::NoPen);
         p.setBrush(QColor(230, 40, 60));
         // At x = 0.62 the slanted top lies about 0.51 down and the cherry's lower edge is at
         // 0.52, so it rests on the cake. Changing the slope means moving the cherry.
         p.drawEllipse(QPointF(s * 0.62, s * 0.44), s * 0.08, s * 0.08);
       }},
      // 15 a flame
      {false,
       [](QPainter& p, double s, double) {
         QPainterPath flame;
         flame.moveTo(s * 0.50, s * 0.08);
         flame.cubicTo(QPointF(s * 0.86, s * 0.40), QPointF(s * 0.86, s * 0.86),
                       QPointF(s * 0.50, s * 0.90));
         flame.cubicTo(QPointF(s * 0.14, s * 0.86), QPointF(s * 0.16, s * 0.50),
                       QPointF(s * 0.50, s * 0.08));
         die(p, flame, QColor(255, 110, 40), s);
         QPainterPath core;
         core.addEllipse(QPointF(s / 2, s * 0.68), s * 0.14, s * 0.18);
         // fillPath uses no pen, so the inner flame gets no white edge.
         p.fillPath(core, QColor(255, 210, 70));
       }},
      // 16 a music note
      {false,
       [](QPainter& p, double s, double) {
         QPainterPath note;
         // Each head's right edge meets its stem's: 0.34 + 0.14 and 0.42 + 0.06 are both 0.48, and
         // on the other side both sums are 0.86. The stems end at the heads' centres, so the parts
         // overlap and merge.
         note.addEllipse(QPointF(s * 0.34, s * 0.72), s * 0.14, s * 0.11);
         note.addEllipse(QPointF(s * 0.72, s * 0.64), s * 0.14, s * 0.11);
         note.addRect(QRectF(s * 0.42, s * 0.18, s * 0.06, s * 0.54));
         note.addRect(QRectF(s * 0.80, s * 0.10, s * 0.06, s * 0.54));
         QPolygonF beam;
         beam << QPointF(s * 0.42, s * 0.18) << QPointF(s * 0.86, s * 0.10)
              << QPointF(s * 0.86, s * 0.22) << QPointF(s * 0.42, s * 0.30);
         note.addPolygon(beam);
         die(p, merged(note), QColor(140, 90, 230), s);
       }},
      // 17 sparkles (animated)
      {true,
       [](QPainter& p, double s, double t) {
         const QPointF spots[] = {{0.30, 0.34}, {0.68, 0.28}, {0.52, 0.70}};
         for (int i = 0; i < 3; ++i) {
           // The three sparkles run a third of a cycle apart and fmod wraps them into 0..1. Sine
           // is 0 at both ends of a phase, so wrapping causes no jump in size: r goes from 0.10 to
           // 0.24 of s and back.
           const double phase = std::fmod(t + i / 3.0, 1.0);
           const double r = s * (0.10 + 0.14 * std::sin(M_PI * phase));
           // Passing half of s halves the white outline, which would look heavy on stars this
           // small.
           die(p, starPath(QPointF(spots[i].x() * s, spots[i].y() * s), r, r * 0.35),
               QColor(255, 230, 90), s * 0.5);
         }
       }},
      // 18 a coffee cup
      {false,
       [](QPainter& p, double s, double) {
         QPainterPath cup;
         cup.addRoundedRect(QRectF(s * 0.16, s * 0.36, s * 0.52, s * 0.46), s * 0.10, s * 0.10);
         // The handle begins at 0.60, inside the cup's right edge at 0.68, so merging leaves one
         // silhouette.
         cup.addEllipse(QRectF(s * 0.60, s * 0.44, s * 0.24, s * 0.24));
         die(p, merged(cup), QColor(150, 95, 60), s);
         p.setPen(roundPen(QColor(200, 200, 200), s * 0.04));
         p.setBrush(Qt::NoBrush);
         for (int i = 0; i < 2; ++i) {
           QPainterPath steam;
           const double x = s * (0.32 + i * 0.18);
           steam.moveTo(x, s * 0.30);
           // The control points lie on opposite sides of x, which bends the wisp into an S.
           steam.cubicTo(QPointF(x - s * 0.06, s * 0.22), QPointF(x + s * 0.06, s * 0.18),
                         QPointF(x, s * 0.10));
           p.drawPath(steam);
         }
       }},
      // 19 a crescent moon
      {false,
       [](QPainter& p, double s, double) {
         QPainterPath moon;
         moon.addEllipse(QPointF(s / 2, s / 2), s * 0.38, s * 0.38);
         QPainterPath bite;
         bite.addEllipse(QPointF(s * 0.66, s * 0.40), s * 0.32, s * 0.32);
         // The bite's centre is up and to the right, so the crescent opens that way. Subtracting
         // before drawing lets the white outline follow the inner curve too.
         die(p, moon.subtracted(bite), QColor(255, 225, 110), s);
       }},
  };
  return all;
}

// Paints one frame in points and lets the painter's scale turn them into pixels, so the drawings
// know nothing of the output size.
QImage renderSticker(const StickerDrawing& drawing, int scale, double t) {
  const int px = int(kStickerPoints * scale);
  QImage image(px, px, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised pixels; this clears them and gives the sticker its
  // transparent ground.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.scale(scale, scale);
  // A margin round every sticker, so that neighbours and the tool row stay clear of it.
  p.translate(kStickerPoints * 0.08, kStickerPoints * 0.08);
  // 0.84 plus a margin of 0.08 on each side makes 1: of 60 points, 4.8 stay free at each edge and
  // 50.4 are drawn on. Change the two factors together.
  p.scale(0.84, 0.84);
  drawing(p, kStickerPoints, t);
  // Painting has to be finished before the image is handed back, as p would otherwise still be
  // active on it.
  p.end();
  return image;
}

// The editor's tool row: line glyphs in the entry's one colour.
void drawEditorAgain(QPainter& p, const Entry& e) {
  const double s = side(e);
  QPainterPath disc;
  disc.addEllipse(square(e, 0.5));
  p.fillPath(disc, colour(e, 0));
  p.setPen(strokeOf(e, 1, s * 0.08));
  p.setBrush(Qt::NoBrush);
  const QRectF ring = square(e, s * 0.27);
  // Starts at 60 degrees and sweeps 280, leaving the gap between 340 and 60 on the right.
  p.drawArc(ring, 60 * 16, 280 * 16);
  // The ring's point at 60 degrees, where the arc starts: half of cos 60 is 0.25 of the width, and
  // half of 1 - sin 60 is about 0.07 of the height. Another start angle needs new factors.
  const QPointF tip(ring.center().x() + ring.width() * 0.25, ring.top() + ring.height() * 0.07);
  QPolygonF head;
  head << QPointF(tip.x() - s * 0.13, tip.y() - s * 0.09) << tip
       << QPointF(tip.x() - s * 0.04, tip.y() + s * 0.13);
  p.drawPolyline(head);
}

void drawEditorPen(QPainter& p, const Entry& e) {
  const double s = side(e);
  p.setPen(strokeOf(e, 0, s * 0.09));
  p.setBrush(Qt::NoBrush);
  QPainterPath pen;
  pen.moveTo(s * 0.18, s * 0.82);
  pen.lineTo(s * 0.22, s * 0.62);
  pen.lineTo(s * 0.66, s * 0.18);
  pen.lineTo(s * 0.82, s * 0.34);
  pen.lineTo(s * 0.38, s * 0.78);
  pen.closeSubpath();
  p.drawPath(pen);
  // Both ends lie on the pen's long edges, so the stroke marks off its upper end exactly.
  p.drawLine(QPointF(s * 0.56, s * 0.28), QPointF(s * 0.72, s * 0.44));
}

void drawEditorText(QPainter& p, const Entry& e) {
  const double s = side(e);
  p.setPen(strokeOf(e, 0, s * 0.1));
  p.drawLine(QPointF(s * 0.18, s * 0.2), QPointF(s * 0.82, s * 0.2));
  p.drawLine(QPointF(s * 0.5, s * 0.2), QPointF(s * 0.5, s * 0.84));
}

void drawEditorClip(QPainter& p, const Entry& e) {
  const double s = side(e);
  p.setPen(strokeOf(e, 0, s * 0.09));
  p.setBrush(Qt::NoBrush);
  QPolygonF first, second;
  // The two angles are the same shape turned by half a circle, x and y to 1 - x and 1 - y. They
  // enclose the square from 0.26 to 0.74, with the arms sticking out as on a crop mark.
  first << QPointF(s * 0.26, s * 0.08) << QPointF(s * 0.26, s * 0.74)
        << QPointF(s * 0.92, s * 0.74);
  second << QPointF(s * 0.08, s * 0.26) << QPointF(s * 0.74, s * 0.26)
         << QPointF(s * 0.74, s * 0.92);
  p.drawPolyline(first);
  p.drawPolyline(second);
}

void drawEditorUndo(QPainter& p, const Entry& e) {
  const double s = side(e);
  QPainterPath disc;
  disc.addEllipse(square(e, 0.5));
  p.fillPath(disc, colour(e, 0));
  p.setPen(strokeOf(e, 1, s * 0.09));
  p.setBrush(Qt::NoBrush);
  QPainterPath arrow;
  arrow.moveTo(s * 0.3, s * 0.42);
  arrow.lineTo(s * 0.58, s * 0.42);
  // Both control points share x = 0.8, which makes an even bend to the right; the curve itself
  // reaches only about 0.75.
  arrow.cubicTo(QPointF(s * 0.8, s * 0.42), QPointF(s * 0.8, s * 0.74),
                QPointF(s * 0.58, s * 0.74));
  arrow.lineTo(s * 0.4, s * 0.74);
  p.drawPath(arrow);
  QPolygonF head;
  head << QPointF(s * 0.42, s * 0.28) << QPointF(s * 0.28, s * 0.42) << QPointF(s * 0.42, s * 0.56);
  p.drawPolyline(head);
}

void drawEditorDelete(QPainter& p, const Entry& e) {
  const double s = side(e);
  QPainterPath disc;
  disc.addEllipse(square(e, 0.5));
  p.fillPath(disc, colour(e, 0));
  p.setPen(strokeOf(e, 1, s * 0.1));
  // The ends are mirrored about 0.5, so the strokes cross at the middle of the disc.
  p.drawLine(QPointF(s * 0.33, s * 0.33), QPointF(s * 0.67, s * 0.67));
  p.drawLine(QPointF(s * 0.67, s * 0.33), QPointF(s * 0.33, s * 0.67));
}

}  // namespace

// The number after each name is 2 for the painters that put a glyph in colour 1 on a disc of
// colour 0, and 1 for those that read colour 0 alone. The table is built on the first call and
// lives as long as the program.
const std::vector<Recipe>& editorRecipes() {
  static const std::vector<Recipe> all = {
      {"editor-rotate", 1, false, drawRotate},
      {"editor-tick", 1, false, drawTick},
      {"editor-mosaic", 1, false, drawMosaic},
      {"editor-brush", 1, false, drawBrush},
      {"mosaic-stamp", 1, false, drawStamp},
      {"editor-sticker", 1, false, drawSticker},
      {"editor-cut", 1, false, drawCut},
      {"editor-again", 2, false, drawEditorAgain},
      {"editor-pen", 1, false, drawEditorPen},
      {"editor-text", 1, false, drawEditorText},
      {"editor-clip", 1, false, drawEditorClip},
      {"editor-undo", 2, false, drawEditorUndo},
      {"editor-delete", 2, false, drawEditorDelete},
  };
  return all;
}

// Writes the whole sticker set afresh: 20 drawings at two scales give 40 files, 32 PNG and 8 GIF.
// The first failure ends the run and is returned with the file's name; files written before it
// stay.
platform::Status drawStickers(const std::filesystem::path& folder) {
  const std::filesystem::path out = folder / "StickingImages";
  std::error_code ec;
  // This removes the folder passed in with everything in it, not just StickingImages, so callers
  // must give it one that holds nothing else. With ec the call reports through it instead of
  // throwing, and a folder that does not exist is no error.
  std::filesystem::remove_all(folder, ec);
  if (platform::Status s = platform::ensureDirectory(out, 0755); !s) return s;
  const auto& drawings = stickerDrawings();
  for (std::size_t n = 0; n < drawings.size(); ++n) {
    const auto& [animated, drawing] = drawings[n];
    for (int scale : kStickerScales) {
      // Sticker 7 at scale 2 becomes "stickers_7@2x", with the extension added below.
      const std::string base = "stickers_" + std::to_string(n) + "@" + std::to_string(scale) + "x";
      if (!animated) {
        const std::filesystem::path file = out / (base + ".png");
        if (!renderSticker(drawing, scale, 0).save(QString::fromStdString(file.string()), "PNG")) {
          return platform::makeError(file.filename().string() + ": cannot write");
        }
        continue;
      }
      std::vector<QImage> frames;
      for (int f = 0; f < kStickerFrames; ++f) {
        // The cast avoids integer division, which would make each phase 0. Phases run from 0 to
        // 0.875; 1 is left out because it would show the first frame twice in a row when the loop
        // restarts.
        frames.push_back(renderSticker(drawing, scale, double(f) / kStickerFrames));
      }
      const std::filesystem::path file = out / (base + ".gif");
      if (platform::Status s =
              writeGif(QString::fromStdString(file.string()), frames, kStickerDelayCs);
          !s) {
        return platform::makeError(file.filename().string() + ": " + s.error().message);
      }
    }
  }
  return platform::okStatus();
}

}  // namespace ovra::bundle
