/*
 * Draws pictures with a QPainter in the entry's point coordinates, placing shapes by shares of the
 * entry's box so that the same code serves every pixel scale. The table at the end ties recipe
 * names to drawing functions; the generator looks a name up and calls the function with the
 * painter and the entry. Helpers draw the parts that several pictures share, and they change the
 * painter's pen and brush without restoring them. A function must therefore set both before each
 * shape, unless it means to go on with what a helper left.
 */
#include "InputIconPainter.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include "ImageManifest.h"
#include "RecipeShapes.h"

namespace ovra::bundle {
namespace {

using Entry = ManifestEntry;

void ring(QPainter& p, const Entry& e) {
  p.setPen(strokeOf(e, 0, side(e) * 0.05));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(square(e, side(e) * 0.06));
}

void drawButtonVoice(QPainter& p, const Entry& e) {
  ring(p, e);
  const QRectF s = square(e);
  const QPointF c(s.left() + s.width() * 0.36, s.center().y());
  p.setBrush(colour(e, 0));
  p.setPen(Qt::NoPen);
  p.drawEllipse(c, s.width() * 0.05, s.width() * 0.05);
  // The dot was filled without a pen, so the stroke has to be set again or the arcs would not
  // show.
  p.setPen(strokeOf(e, 0, side(e) * 0.05));
  p.setBrush(Qt::NoBrush);
  for (double r : {0.16, 0.28}) {
    const double d = s.width() * r;
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. Starting
    // at -45 and sweeping 90 gives waves that bulge to the right of the dot.
    p.drawArc(QRectF(c.x() - d, c.y() - d, 2 * d, 2 * d), -45 * 16, 90 * 16);
  }
}

void drawButtonEmotion(QPainter& p, const Entry& e) {
  ring(p, e);
  const QRectF s = square(e);
  const double w = s.width();
  p.setPen(Qt::NoPen);
  p.setBrush(colour(e, 0));
  p.drawEllipse(QPointF(s.left() + w * 0.37, s.top() + w * 0.40), w * 0.05, w * 0.05);
  p.drawEllipse(QPointF(s.left() + w * 0.63, s.top() + w * 0.40), w * 0.05, w * 0.05);
  p.setPen(strokeOf(e, 0, side(e) * 0.05));
  p.setBrush(Qt::NoBrush);
  // A negative sweep runs clockwise: from 20 degrees below the right side through the bottom to 20
  // degrees below the left side, which makes the smile.
  p.drawArc(QRectF(s.left() + w * 0.30, s.top() + w * 0.34, w * 0.40, w * 0.36), -20 * 16,
            -140 * 16);
}

void drawButtonMore(QPainter& p, const Entry& e) {
  ring(p, e);
  const QRectF s = square(e);
  const double d = s.width() * 0.22;
  // Both lines use the pen that ring() left behind; a change of pen there changes the plus as
  // well.
  p.drawLine(QPointF(s.center().x() - d, s.center().y()),
             QPointF(s.center().x() + d, s.center().y()));
  p.drawLine(QPointF(s.center().x(), s.center().y() - d),
             QPointF(s.center().x(), s.center().y() + d));
}

void drawButtonKeyboard(QPainter& p, const Entry& e) {
  ring(p, e);
  const QRectF s = square(e);
  const double w = s.width();
  p.setPen(Qt::NoPen);
  p.setBrush(colour(e, 0));
  for (int row = 0; row < 2; ++row) {
    for (int col = 0; col < 4; ++col) {
      // Columns start at 0.27, 0.40, 0.53 and 0.66 of the width and the last key ends at 0.73, so
      // the block is centred. The space bar below runs from 0.33 to 0.67 for the same reason.
      p.drawRect(QRectF(s.left() + w * (0.27 + col * 0.13), s.top() + w * (0.34 + row * 0.13),
                        w * 0.07, w * 0.07));
    }
  }
  p.drawRoundedRect(QRectF(s.left() + w * 0.33, s.top() + w * 0.61, w * 0.34, w * 0.07), 1, 1);
}

// Uses the whole box and not the centred square, so a wider entry gets a longer key, while the
// margins stay shares of the shorter side. The slanted edges go half the height inwards, which
// makes the tip a right angle.
void drawButtonDelete(QPainter& p, const Entry& e) {
  const QRectF b =
      bounds(e).adjusted(side(e) * 0.08, side(e) * 0.22, -side(e) * 0.08, -side(e) * 0.22);
  QPainterPath key;
  key.moveTo(b.left(), b.center().y());
  key.lineTo(b.left() + b.height() * 0.5, b.top());
  key.lineTo(b.right(), b.top());
  key.lineTo(b.right(), b.bottom());
  key.lineTo(b.left() + b.height() * 0.5, b.bottom());
  key.closeSubpath();
  p.setPen(strokeOf(e, 0, side(e) * 0.05));
  p.setBrush(Qt::NoBrush);
  p.drawPath(key);
  // The cross sits at 0.58 of the width, right of the middle, because the pointed end takes up
  // room on the left.
  const QPointF c(b.left() + b.width() * 0.58, b.center().y());
  const double d = b.height() * 0.2;
  p.drawLine(c + QPointF(-d, -d), c + QPointF(d, d));
  p.drawLine(c + QPointF(-d, d), c + QPointF(d, -d));
}

// The recording HUD's panel: a dark rounded square.
void hudPanel(QPainter& p, const Entry& e) {
  QPainterPath panel;
  panel.addRoundedRect(bounds(e), side(e) * 0.1, side(e) * 0.1);
  p.fillPath(panel, colour(e, 0));
}

// A microphone centred on (cx, cy), w wide.
void microphone(QPainter& p, const QColor& c, double cx, double cy, double w) {
  // w is the unit for every part. The cradle's box ends at cy + 0.34w, exactly where the stem
  // starts, and the stem ends at 0.5w on the foot; move these numbers together.
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawRoundedRect(QRectF(cx - w * 0.22, cy - w * 0.62, w * 0.44, w * 0.8), w * 0.22, w * 0.22);
  QPen pen(c, w * 0.08);
  pen.setCapStyle(Qt::RoundCap);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  p.drawArc(QRectF(cx - w * 0.36, cy - w * 0.42, w * 0.72, w * 0.76), -10 * 16, -160 * 16);
  p.drawLine(QPointF(cx, cy + w * 0.34), QPointF(cx, cy + w * 0.5));
  p.drawLine(QPointF(cx - w * 0.2, cy + w * 0.5), QPointF(cx + w * 0.2, cy + w * 0.5));
}

// Microphone with six level bars, the entry's text (1-6) of them lit.
void drawVoiceLevel(QPainter& p, const Entry& e) {
  hudPanel(p, e);
  const double s = side(e);
  microphone(p, colour(e, 1), s * 0.38, s * 0.52, s * 0.32);
  // toInt() gives 0 for text that isn't a number, which leaves all bars dim; a value above 6
  // lights all six.
  const int lit = e.text.toInt();
  p.setPen(Qt::NoPen);
  for (int i = 0; i < 6; ++i) {
    // Bar 0 is the lowest and shortest. Going up, the bars rise from 0.70 to 0.325 of the side and
    // widen from 0.06 to 0.185, so lighting starts at the bottom.
    const double y = s * (0.70 - i * 0.075);
    const double w = s * (0.06 + i * 0.025);
    p.setBrush(i < lit ? colour(e, 2)
                       : QColor(colour(e, 2).red(), colour(e, 2).green(), colour(e, 2).blue(), 60));
    p.drawRoundedRect(QRectF(s * 0.60, y, w, s * 0.04), s * 0.02, s * 0.02);
  }
}

// A curved arrow back: let go to cancel.
void drawVoiceCancel(QPainter& p, const Entry& e) {
  hudPanel(p, e);
  const double s = side(e);
  QPen pen(colour(e, 1), s * 0.05);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  // Starts at the top of the box and sweeps 250 degrees clockwise. The top lies at (0.51, 0.30),
  // level with the arrowhead's tip at (0.40, 0.30), so the head has to move with the box.
  p.drawArc(QRectF(s * 0.30, s * 0.30, s * 0.42, s * 0.36), 90 * 16, -250 * 16);
  QPolygonF head;
  head << QPointF(s * 0.51, s * 0.22) << QPointF(s * 0.40, s * 0.30) << QPointF(s * 0.51, s * 0.38);
  p.drawPolyline(head);
}

// An exclamation mark: the recording was too short.
void drawVoiceShort(QPainter& p, const Entry& e) {
  hudPanel(p, e);
  const double s = side(e);
  QPen pen(colour(e, 1), s * 0.045);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(s * 0.5, s * 0.46), s * 0.2, s * 0.2);
  p.setPen(Qt::NoPen);
  p.setBrush(colour(e, 1));
  p.drawRoundedRect(QRectF(s * 0.475, s * 0.34, s * 0.05, s * 0.15), s * 0.02, s * 0.02);
  p.drawEllipse(QPointF(s * 0.5, s * 0.56), s * 0.03, s * 0.03);
}

// A speaker of sound waves: a wedge at the edge and the entry's text (1-3) of rings, the
// last fully drawn; "left" opens to the right, "right" mirrors it.
void speakerWaves(QPainter& p, const Entry& e, bool mirrored) {
  const QRectF b = bounds(e);
  const double w = b.width();
  const double stroke = w * 0.14;
  // The centre lies one stroke in from the edge. With a width of 10 the stroke is 1.4, the outer
  // radius 7.9 and its centre line at 9.3, so the line's outer rim ends exactly at 10.
  const QPointF origin(mirrored ? w - stroke : stroke, b.height() * 0.5);
  const int level = e.text.toInt();
  const double facing = mirrored ? 180 : 0;
  const auto square = [&](double r) {
    return QRectF(origin.x() - r, origin.y() - r, 2 * r, 2 * r);
  };
  p.setPen(Qt::NoPen);
  p.setBrush(colour(e, 0));
  p.drawPie(square(w * 0.26), static_cast<int>((facing - 45) * 16), 90 * 16);
  QPen pen(colour(e, 0), stroke);
  pen.setCapStyle(Qt::RoundCap);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  // The outer ring stays a half stroke inside the far edge.
  const double radii[] = {w * 0.50, w - 1.5 * stroke};
  // Level 1 is the wedge alone, 2 adds the inner ring and 3 both. The second condition keeps the
  // index within radii for higher levels; 0 or text that isn't a number draws the same as 1.
  for (int ring = 1; ring < level && ring <= 2; ++ring) {
    p.drawArc(square(radii[ring - 1]), static_cast<int>((facing - 50) * 16), 100 * 16);
  }
}

void drawSpeakerLeft(QPainter& p, const Entry& e) { speakerWaves(p, e, false); }
void drawSpeakerRight(QPainter& p, const Entry& e) { speakerWaves(p, e, true); }

}  // namespace

// In each row the number equals how many colours the function reads, and the flag is true where it
// reads the entry's text. Keep both in step with the function. The table is built on the first
// call and lives until the program ends, so references to it stay valid.
const std::vector<Recipe>& inputRecipes() {
  static const std::vector<Recipe> all = {
      {"button-voice", 1, false, drawButtonVoice},
      {"button-emotion", 1, false, drawButtonEmotion},
      {"button-more", 1, false, drawButtonMore},
      {"button-keyboard", 1, false, drawButtonKeyboard},
      {"button-delete", 1, false, drawButtonDelete},
      {"voice-level", 3, true, drawVoiceLevel},
      {"voice-cancel", 2, false, drawVoiceCancel},
      {"voice-short", 2, false, drawVoiceShort},
      {"speaker-left", 1, true, drawSpeakerLeft},
      {"speaker-right", 1, true, drawSpeakerRight},
  };
  return all;
}

}  // namespace ovra::bundle
