/*
 * Turns one code point into a transparent square image, using the named font when it is installed
 * and has a glyph, and a hand-drawn face otherwise. The constructor looks the family up once and
 * keeps the answer, hasGlyph builds on it, and draw asks hasGlyph before choosing between the two.
 * Font and face get the same centred box, so scale shrinks both alike.
 */
#include "EmojiPainter.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace ovra::bundle {
namespace {

// A yellow face, for systems without the emoji font.
void drawFace(QPainter& p, const QRectF& r) {
  p.setPen(QPen(QColor("#C98A00"), r.width() * 0.04));
  p.setBrush(QColor("#FFCC33"));
  p.drawEllipse(
      r.adjusted(r.width() * 0.04, r.width() * 0.04, -r.width() * 0.04, -r.width() * 0.04));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor("#5A3A00"));
  const double w = r.width();
  p.drawEllipse(QPointF(r.left() + w * 0.36, r.top() + w * 0.40), w * 0.06, w * 0.08);
  p.drawEllipse(QPointF(r.left() + w * 0.64, r.top() + w * 0.40), w * 0.06, w * 0.08);
  p.setPen(QPen(QColor("#5A3A00"), w * 0.05, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock. Starting at
  // -25 and sweeping -130 runs through the bottom of the box, which makes a smile.
  p.drawArc(QRectF(r.left() + w * 0.28, r.top() + w * 0.30, w * 0.44, w * 0.42), -25 * 16,
            -130 * 16);
}

}  // namespace

EmojiPainter::EmojiPainter(const QString& family)
    : family_(family), installed_(QFontDatabase::families().contains(family)) {}

bool EmojiPainter::hasGlyph(char32_t codePoint) const {
  if (!installed_) return false;
  QFont font(family_);
  font.setPixelSize(64);
  return QFontMetricsF(font).inFontUcs4(codePoint);
}

QImage EmojiPainter::draw(char32_t codePoint, int pixels, double scale) const {
  QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const double size = pixels * scale;
  // Half of the unused size goes to each side: 100 pixels at scale 0.5 give a box of 50 starting
  // at 25.
  const QRectF box((pixels - size) / 2, (pixels - size) / 2, size, size);
  if (!hasGlyph(codePoint)) {
    drawFace(p, box);
    return image;
  }
  QFont font(family_);
  // Colour emoji fonts are bitmaps whose glyphs are a little wider than the em.
  font.setPixelSize(std::max(1, int(size * 0.80)));
  p.setFont(font);
  const QString text = QString::fromUcs4(&codePoint, 1);
  p.drawText(box, Qt::AlignCenter, text);
  return image;
}

}  // namespace ovra::bundle
