#include "IconPainter.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

#include "EditorIconPainter.h"
#include "ImageManifest.h"
#include "ToolboxIconPainter.h"

namespace ovra::bundle {
namespace {

using Entry = ManifestEntry;

QRectF bounds(const Entry& e) { return QRectF(QPointF(0, 0), e.points); }
double side(const Entry& e) { return std::min(e.points.width(), e.points.height()); }
QColor colour(const Entry& e, std::size_t i) { return e.colours.at(i); }

QPen strokeOf(const Entry& e, std::size_t i, double width) {
  QPen pen(colour(e, i), width);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

// A square of the entry's shorter side, centred.
QRectF square(const Entry& e, double inset = 0) {
  const double s = side(e);
  const QRectF b = bounds(e);
  return QRectF(b.center().x() - s / 2 + inset, b.center().y() - s / 2 + inset, s - 2 * inset,
                s - 2 * inset);
}

// Fills the rounded tile in the first colour and readies the second for the glyph's strokes;
// returns the glyph's square, inset by a share of the side.
QRectF tileGlyph(QPainter& p, const Entry& e, double inset, double stroke = 0.05) {
  QPainterPath tile;
  tile.addRoundedRect(square(e, 0.5), side(e) * 0.22, side(e) * 0.22);
  p.fillPath(tile, colour(e, 0));
  p.setPen(strokeOf(e, 1, side(e) * stroke));
  p.setBrush(Qt::NoBrush);
  return square(e, side(e) * inset);
}

// Fills the disc of the entry's square in the first colour, outlined by pen; returns the square.
QRectF disc(QPainter& p, const Entry& e, const QPen& pen) {
  const QRectF s = square(e, 1);
  p.setPen(pen);
  p.setBrush(colour(e, 0));
  p.drawEllipse(s);
  return s;
}

// Picture placeholder: a frame with hills and a sun.
void drawPicture(QPainter& p, const Entry& e) {
  const QRectF b = bounds(e);
  p.fillRect(b, colour(e, 0));
  const double w = b.width(), h = b.height();
  QPolygonF hills;
  hills << QPointF(0.18 * w, 0.74 * h) << QPointF(0.40 * w, 0.46 * h) << QPointF(0.55 * w, 0.62 * h)
        << QPointF(0.66 * w, 0.52 * h) << QPointF(0.82 * w, 0.74 * h);
  QPainterPath path;
  path.addPolygon(hills);
  path.closeSubpath();
  p.fillPath(path, colour(e, 1));
  p.setBrush(colour(e, 2));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(0.68 * w, 0.32 * h), 0.07 * w, 0.07 * w);
}

// Play badge: a disc with a triangle.
void drawPlay(QPainter& p, const Entry& e) {
  const QRectF s = disc(p, e, QPen(colour(e, 1), side(e) * 0.04));
  const QPointF c = s.center();
  const double r = s.width() * 0.22;
  QPolygonF tri;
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
  p.setPen(colour(e, 0));
  p.drawText(s, Qt::AlignCenter, QStringLiteral("?"));
}

// Refresh mark: an open ring ending in an arrow head.
void drawRefresh(QPainter& p, const Entry& e) {
  const QRectF s = square(e, side(e) * 0.16);
  const double w = side(e) * 0.1;
  p.setPen(strokeOf(e, 0, w));
  p.setBrush(Qt::NoBrush);
  p.drawArc(s, 60 * 16, 290 * 16);
  const QPointF c = s.center();
  const double r = s.width() / 2;
  const double a = 60 * M_PI / 180;
  const QPointF end(c.x() + r * std::cos(a), c.y() - r * std::sin(a));
  QPolygonF head;
  head << QPointF(end.x() + w * 1.6, end.y() - w * 0.4)
       << QPointF(end.x() - w * 0.6, end.y() - w * 1.8)
       << QPointF(end.x() - w * 0.2, end.y() + w * 1.4);
  p.setPen(Qt::NoPen);
  p.setBrush(colour(e, 0));
  p.drawPolygon(head);
}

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

void drawTileCamera(QPainter& p, const Entry& e) {
  const QRectF s = tileGlyph(p, e, 0.24);
  const QRectF body(s.left(), s.top() + s.height() * 0.22, s.width(), s.height() * 0.66);
  QPainterPath path;
  path.addRoundedRect(body, 3, 3);
  path.moveTo(s.left() + s.width() * 0.32, body.top());
  path.lineTo(s.left() + s.width() * 0.40, s.top() + s.height() * 0.08);
  path.lineTo(s.left() + s.width() * 0.60, s.top() + s.height() * 0.08);
  path.lineTo(s.left() + s.width() * 0.68, body.top());
  p.drawPath(path);
  p.drawEllipse(body.center(), body.height() * 0.28, body.height() * 0.28);
}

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

void drawTileAgent(QPainter& p, const Entry& e) {
  const QRectF s = tileGlyph(p, e, 0.24);
  const QPointF head(s.center().x(), s.top() + s.height() * 0.40);
  const double r = s.width() * 0.20;
  p.drawEllipse(head, r, r);
  // Headset: an arc over the head with two ear pads.
  const QRectF arc(head.x() - r * 1.55, head.y() - r * 1.6, r * 3.1, r * 3.1);
  p.drawArc(arc, 20 * 16, 140 * 16);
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
  p.drawLine(QPointF(s.center().x(), s.top() - s.height() * 0.06),
             QPointF(s.center().x(), s.center().y()));
}

// A thin chevron pointing up or down (the entry's text), as beside a fold toggle.
void drawChevron(QPainter& p, const Entry& e) {
  const QRectF s = square(e, side(e) * 0.2);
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
  font.setPixelSize(std::max(4, int(band.height() * 0.62)));
  p.setPen(colour(e, 2));
  p.setFont(font);
  p.drawText(band, Qt::AlignCenter, e.text);
}

void bubblePath(QPainterPath& path, const Entry& e, int pointer) {
  const double w = e.points.width(), h = e.points.height();
  const double radius = 4;
  const double left = pointer < 0 ? 6 : 0.5, right = pointer > 0 ? w - 6 : w - 0.5;
  path.addRoundedRect(QRectF(left, 0.5, right - left, h - 1), radius, radius);
  if (pointer != 0) {
    const double edge = pointer > 0 ? right : left, tip = pointer > 0 ? w - 0.5 : 0.5;
    QPainterPath triangle;
    triangle.moveTo(edge, 12);
    triangle.lineTo(tip, 18);
    triangle.lineTo(edge, 24);
    triangle.closeSubpath();
    path = path.united(triangle);
  }
}

void drawBubble(QPainter& p, const Entry& e, int pointer) {
  QPainterPath path;
  bubblePath(path, e, pointer);
  p.fillPath(path, colour(e, 0));
  if (colour(e, 1).alpha() > 0) {
    p.setPen(QPen(colour(e, 1), 1));
    p.drawPath(path);
  }
}

void drawBubbleRight(QPainter& p, const Entry& e) { drawBubble(p, e, 1); }
void drawBubbleLeft(QPainter& p, const Entry& e) { drawBubble(p, e, -1); }
void drawBubblePlain(QPainter& p, const Entry& e) {
  QPainterPath path;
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
  p.setClipPath(disc);
  p.setPen(Qt::NoPen);
  p.setBrush(colour(e, 1));
  const double w = s.width();
  p.drawEllipse(QPointF(s.center().x(), s.top() + w * 0.40), w * 0.19, w * 0.19);
  p.drawEllipse(QPointF(s.center().x(), s.top() + w * 1.02), w * 0.40, w * 0.36);
}

// A rating face: a disc with eyes and a mouth whose curve goes from a frown (level 1) to a
// broad smile (level 5).
void drawFace(QPainter& p, const Entry& e) {
  const QRectF s = disc(p, e, Qt::NoPen);
  const double w = s.width();
  const QPointF c = s.center();
  p.setBrush(colour(e, 1));
  p.drawEllipse(QPointF(c.x() - w * 0.17, c.y() - w * 0.10), w * 0.065, w * 0.065);
  p.drawEllipse(QPointF(c.x() + w * 0.17, c.y() - w * 0.10), w * 0.065, w * 0.065);
  const int level = std::clamp(e.text.toInt(), 1, 5);
  const double bend = (level - 3) * w * 0.055;  // below 0: the corners hang down
  const double mouthY = c.y() + w * 0.20 - bend * 0.5;
  QPainterPath mouth;
  mouth.moveTo(c.x() - w * 0.20, mouthY);
  mouth.quadTo(QPointF(c.x(), mouthY + 2 * bend), QPointF(c.x() + w * 0.20, mouthY));
  p.setPen(strokeOf(e, 1, w * 0.07));
  p.setBrush(Qt::NoBrush);
  p.drawPath(mouth);
}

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
  p.setPen(strokeOf(e, 0, side(e) * 0.05));
  p.setBrush(Qt::NoBrush);
  for (double r : {0.16, 0.28}) {
    const double d = s.width() * r;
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
  p.drawArc(QRectF(s.left() + w * 0.30, s.top() + w * 0.34, w * 0.40, w * 0.36), -20 * 16,
            -140 * 16);
}

void drawButtonMore(QPainter& p, const Entry& e) {
  ring(p, e);
  const QRectF s = square(e);
  const double d = s.width() * 0.22;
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
      p.drawRect(QRectF(s.left() + w * (0.27 + col * 0.13), s.top() + w * (0.34 + row * 0.13),
                        w * 0.07, w * 0.07));
    }
  }
  p.drawRoundedRect(QRectF(s.left() + w * 0.33, s.top() + w * 0.61, w * 0.34, w * 0.07), 1, 1);
}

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
  const int lit = e.text.toInt();
  p.setPen(Qt::NoPen);
  for (int i = 0; i < 6; ++i) {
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
  for (int ring = 1; ring < level && ring <= 2; ++ring) {
    p.drawArc(square(radii[ring - 1]), static_cast<int>((facing - 50) * 16), 100 * 16);
  }
}

void drawSpeakerLeft(QPainter& p, const Entry& e) { speakerWaves(p, e, false); }
void drawSpeakerRight(QPainter& p, const Entry& e) { speakerWaves(p, e, true); }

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
  front.addRoundedRect(b.adjusted(0, b.height() * 0.18, 0, 0), 3, 3);
  p.fillPath(front, colour(e, 1));
}

// The whole picture in one colour (hairlines, separators).
void drawFill(QPainter& p, const Entry& e) { p.fillRect(bounds(e), colour(e, 0)); }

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
  p.drawArc(ring, 30 * 16, 150 * 16);
  p.drawArc(ring, 210 * 16, 150 * 16);
  const double a = side(e) * 0.08;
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
  tick << QPointF(c.x() - r, c.y()) << QPointF(c.x() - r * 0.25, c.y() + r * 0.7)
       << QPointF(c.x() + r, c.y() - r * 0.7);
  p.drawPolyline(tick);
}

// Flash: a lightning bolt, outlined in the first colour and filled with the second.
void drawFlashLamp(QPainter& p, const Entry& e) {
  const QRectF s = square(e, side(e) * 0.12);
  QPolygonF bolt;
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

// Editor tools: line glyphs in the entry's one colour.
void drawEditorAgain(QPainter& p, const Entry& e) {
  const double s = side(e);
  QPainterPath disc;
  disc.addEllipse(square(e, 0.5));
  p.fillPath(disc, colour(e, 0));
  p.setPen(strokeOf(e, 1, s * 0.08));
  p.setBrush(Qt::NoBrush);
  const QRectF ring = square(e, s * 0.27);
  p.drawArc(ring, 60 * 16, 280 * 16);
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
  p.drawLine(QPointF(s * 0.33, s * 0.33), QPointF(s * 0.67, s * 0.67));
  p.drawLine(QPointF(s * 0.67, s * 0.33), QPointF(s * 0.33, s * 0.67));
}

// A thin cross, as on a sheet's close button.
void drawCross(QPainter& p, const Entry& e) {
  const double s = side(e);
  p.setPen(strokeOf(e, 0, s * 0.08));
  p.drawLine(QPointF(s * 0.18, s * 0.18), QPointF(s * 0.82, s * 0.82));
  p.drawLine(QPointF(s * 0.82, s * 0.18), QPointF(s * 0.18, s * 0.82));
}

}  // namespace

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
      {"face", 2, true, drawFace},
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
      {"folder", 2, false, drawFolder},
      {"fill", 1, false, drawFill},
      {"camera-flip", 1, false, drawCameraFlip},
      {"focus-square", 1, false, drawFocusSquare},
      {"camera-return", 2, false, drawCameraReturn},
      {"camera-finish", 2, false, drawCameraFinish},
      {"flash-lamp", 2, false, drawFlashLamp},
      {"camera-close", 1, false, drawCameraClose},
      {"editor-again", 2, false, drawEditorAgain},
      {"editor-pen", 1, false, drawEditorPen},
      {"editor-text", 1, false, drawEditorText},
      {"editor-clip", 1, false, drawEditorClip},
      {"editor-undo", 2, false, drawEditorUndo},
      {"editor-delete", 2, false, drawEditorDelete},
      {"cross", 1, false, drawCross},
  };
  return all;
}

const Recipe* findRecipe(const QString& name) {
  for (const Recipe& r : recipes()) {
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
