/*
 * Draws its pictures from manifest entries through a table of named recipes, each function working
 * in points on the entry's box. The geometry and pen helpers are local and compute the same as the
 * shared ones in RecipeShapes, so a change there doesn't reach these pictures. The drawing
 * functions leave pen and brush changed and set their own before drawing.
 */
#include "ToolboxIconPainter.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "ImageManifest.h"

namespace ovra::bundle {
namespace {

using Entry = ManifestEntry;

QRectF boxOf(const Entry& e) { return QRectF(QPointF(0, 0), e.points); }
double shortSide(const Entry& e) { return std::min(e.points.width(), e.points.height()); }
QPen penOf(const Entry& e, std::size_t i, double width) {
  QPen pen(e.colours.at(i), width);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}
QRectF centredSquare(const Entry& e, double inset) {
  const double s = shortSide(e) - 2 * inset;
  const QRectF b = boxOf(e);
  return QRectF(b.center().x() - s / 2, b.center().y() - s / 2, s, s);
}

// Face mark: four corner brackets around the face.
void drawFaceMark(QPainter& p, const Entry& e) {
  // The fixed 2-point margin holds the outer half of the stroke as long as the shorter side is at
  // most 80 points, where half of 0.05 times the side is just 2.
  const QRectF r = boxOf(e).adjusted(2, 2, -2, -2);
  const double arm = shortSide(e) * 0.22;
  p.setPen(penOf(e, 0, shortSide(e) * 0.05));
  for (const QPointF& c : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()}) {
    // The sign turns each arm from its corner towards the middle, so one loop body serves all four
    // corners.
    const double dx = c.x() < r.center().x() ? arm : -arm;
    const double dy = c.y() < r.center().y() ? arm : -arm;
    p.drawLine(c, c + QPointF(dx, 0));
    p.drawLine(c, c + QPointF(0, dy));
  }
}

// Selection circle: a ring in the first colour, filled with the second (transparent for the
// empty state) and a tick in the third.
void drawSelectCircle(QPainter& p, const Entry& e) {
  const QRectF s = centredSquare(e, shortSide(e) * 0.08);
  p.setPen(penOf(e, 0, shortSide(e) * 0.07));
  p.setBrush(e.colours.at(1));
  p.drawEllipse(s);
  // A fully transparent third colour means no tick. The entry still has to list three colours,
  // since at(2) is read in either state.
  if (e.colours.at(2).alpha() == 0) return;
  p.setPen(penOf(e, 2, shortSide(e) * 0.1));
  QPainterPath tick;
  tick.moveTo(s.left() + s.width() * 0.27, s.top() + s.height() * 0.52);
  tick.lineTo(s.left() + s.width() * 0.44, s.top() + s.height() * 0.68);
  tick.lineTo(s.left() + s.width() * 0.74, s.top() + s.height() * 0.36);
  p.setBrush(Qt::NoBrush);
  p.drawPath(tick);
}

// Microphone on a stand, filling the entry's height.
void drawMicrophone(QPainter& p, const Entry& e) {
  const QRectF b = boxOf(e);
  const double w = b.width(), h = b.height();
  p.setPen(Qt::NoPen);
  p.setBrush(e.colours.at(0));
  // Horizontal places are shares of the width and vertical ones of the height, so the picture
  // stretches with the entry.
  p.drawRoundedRect(QRectF(w * 0.3, h * 0.05, w * 0.4, h * 0.5), w * 0.2, w * 0.2);
  p.setPen(penOf(e, 0, w * 0.07));
  p.setBrush(Qt::NoBrush);
  // Sweeps anticlockwise from nine o'clock through the bottom, giving the lower half of the
  // ellipse. Its lowest point is at 0.22 + 0.48 = 0.70 of the height, where the stem begins.
  p.drawArc(QRectF(w * 0.15, h * 0.22, w * 0.7, h * 0.48), 180 * 16, 180 * 16);
  p.drawLine(QPointF(w * 0.5, h * 0.7), QPointF(w * 0.5, h * 0.88));
  p.drawLine(QPointF(w * 0.28, h * 0.92), QPointF(w * 0.72, h * 0.92));
}

// Square tile with a plus (text "+") or a minus (any other text), for member lists.
void drawSignTile(QPainter& p, const Entry& e) {
  const QRectF s = centredSquare(e, shortSide(e) * 0.06);
  QPen border = penOf(e, 0, shortSide(e) * 0.03);
  border.setStyle(Qt::DashLine);
  p.setPen(border);
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(s, s.width() * 0.12, s.width() * 0.12);
  // Replaces the dashed border pen, so that the sign itself is drawn in solid lines and in the
  // second colour.
  p.setPen(penOf(e, 1, shortSide(e) * 0.05));
  const QPointF c = s.center();
  const double arm = s.width() * 0.22;
  p.drawLine(c - QPointF(arm, 0), c + QPointF(arm, 0));
  if (e.text == "+") p.drawLine(c - QPointF(0, arm), c + QPointF(0, arm));
}

// Magnifying glass.
void drawSearch(QPainter& p, const Entry& e) {
  const QRectF s = centredSquare(e, shortSide(e) * 0.25);
  p.setPen(penOf(e, 0, shortSide(e) * 0.07));
  p.setBrush(Qt::NoBrush);
  const QRectF lens(s.left(), s.top(), s.width() * 0.72, s.height() * 0.72);
  p.drawEllipse(lens);
  // The handle starts 0.36 of the lens width from the centre along both axes, about 0.51 along the
  // diagonal. That is just past the rim at 0.5, so it doesn't run into the glass.
  p.drawLine(lens.center() + QPointF(lens.width() * 0.36, lens.height() * 0.36), s.bottomRight());
}

// Speech bubble with three text lines: the common phrases.
void drawPhrases(QPainter& p, const Entry& e) {
  const QRectF s = centredSquare(e, shortSide(e) * 0.14);
  p.setPen(penOf(e, 0, shortSide(e) * 0.06));
  p.setBrush(Qt::NoBrush);
  QPainterPath bubble;
  const QRectF body(s.left(), s.top(), s.width(), s.height() * 0.78);
  bubble.addRoundedRect(body, s.width() * 0.14, s.width() * 0.14);
  // The tail is a second, open part of the path, so the body's bottom edge stays visible across
  // it.
  bubble.moveTo(body.left() + body.width() * 0.25, body.bottom());
  bubble.lineTo(body.left() + body.width() * 0.2, s.bottom());
  bubble.lineTo(body.left() + body.width() * 0.42, body.bottom());
  p.drawPath(bubble);
  for (int i = 0; i < 3; ++i) {
    const double y = body.top() + body.height() * (0.3 + 0.2 * i);
    // The first two lines end at 0.8 of the body's width and the last at 0.55, like the short last
    // line of a paragraph.
    const double right = body.right() - body.width() * (i == 2 ? 0.45 : 0.2);
    p.drawLine(QPointF(body.left() + body.width() * 0.2, y), QPointF(right, y));
  }
}

// Stretchable pill of the hold-to-talk button: fill, then a hairline border.
void drawInputPill(QPainter& p, const Entry& e) {
  // Half a point of inset keeps the whole 1-point border inside the picture. The radius is fixed,
  // so the corners end 6.5 points from the edge, and nine-slice caps of at least that size keep
  // them from being stretched.
  const QRectF r = boxOf(e).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(e.colours.at(1), 1));
  p.setBrush(e.colours.at(0));
  p.drawRoundedRect(r, 6, 6);
}

}  // namespace

// The number in a row equals the count of colours its function reads, and the flag marks the one
// that reads the entry's text. Update them together with the function.
const std::vector<Recipe>& toolboxRecipes() {
  static const std::vector<Recipe> all = {
      {"face-mark", 1, false, drawFaceMark},    {"select-circle", 3, false, drawSelectCircle},
      {"microphone", 1, false, drawMicrophone}, {"sign-tile", 2, true, drawSignTile},
      {"search", 1, false, drawSearch},         {"phrases", 1, false, drawPhrases},
      {"input-pill", 2, false, drawInputPill},
  };
  return all;
}

}  // namespace ovra::bundle
