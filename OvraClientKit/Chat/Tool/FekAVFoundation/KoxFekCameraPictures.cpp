/*
 * Paints altered copies of an image: one turned by quarter or half turns, one with a text label in
 * its bottom left corner. Both draw into a fresh transparent canvas and leave the source as it
 * was. The turn works in raw pixels, the label in points multiplied by the screen's scale.
 */
#include "OvraClientKit/Chat/Tool/FekAVFoundation/KoxFekCameraPictures.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/ui/FontAliases.h"
#include "platform/ui/ScreenProfile.h"

namespace ovra {

platform::Image KoxFekCameraPictures::rotated(const platform::Image& image,
                                              platform::ImageOrientation orientation) {
  const QImage& src = image.pixels();
  int degrees = 0;
  switch (orientation) {
    case platform::ImageOrientation::Down:
      degrees = 180;
      break;
    case platform::ImageOrientation::Left:
      degrees = 90;
      break;
    case platform::ImageOrientation::Right:
      degrees = 270;
      break;
    default:
      break;
  }
  // The canvas keeps the source's size for quarter turns (w × h becomes h × w); the bitmap is
  // stretched to fill it.
  const bool quarter = degrees == 90 || degrees == 270;
  const QSize canvas = quarter ? QSize(src.height(), src.width()) : src.size();
  QImage out(canvas, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  QPainter p(&out);
  p.translate(canvas.width() / 2.0, canvas.height() / 2.0);
  // QPainter turns clockwise for positive angles, so the minus makes Left a quarter turn
  // anticlockwise and Right (270) a quarter turn clockwise.
  p.rotate(-degrees);
  // The rectangle lies in the turned axes, so the sides swap back: a 400 × 300 source has a 300 ×
  // 400 canvas and is drawn as 400 × 300 around the centre.
  const QSizeF drawn = quarter ? QSizeF(canvas.height(), canvas.width()) : QSizeF(canvas);
  p.drawImage(QRectF(-drawn.width() / 2, -drawn.height() / 2, drawn.width(), drawn.height()), src);
  p.end();
  return platform::Image(out);
}

platform::Image KoxFekCameraPictures::dateStamped(const platform::Image& image,
                                                  const QString& text) {
  const QSizeF size = image.size();
  const double w = size.width();
  const double h = size.height();
  const double scale = platform::ScreenProfile::main().scale();
  QImage canvas(
      QSize(static_cast<int>(std::lround(w * scale)), static_cast<int>(std::lround(h * scale))),
      QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::transparent);
  QPainter p(&canvas);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  // From here on coordinates are in points; at scale 2 a 300 × 400 image fills 600 × 800 pixels.
  p.scale(scale, scale);
  image.draw(p, QRectF(0, 0, w, h));
  // All label sizes follow the width: for 1200 × 900 the box is 400 × 100 at (0, 800), the outline
  // 4 and the font about 36.7. Below a width of 300 the outline stays at 1.
  const QRectF box(0, h - w / 12, w / 3, w / 12);
  const double line = std::max(1.0, (w / 3) / 100);
  p.setPen(QPen(QColor(167, 168, 172), line));
  p.setBrush(Qt::NoBrush);
  p.drawRect(box);
  p.fillRect(box,
             QColor::fromRgbF(107 / 255.0, 111 / 255.0, 126 / 255.0, static_cast<double>(0.7f)));
  QFont font = platform::FontAliases::shared().font("PingFangSC-Regular", (w / 3) * 11 / 120);
  p.setFont(font);
  p.setPen(Qt::white);
  const QSizeF textSize = QFontMetricsF(font).size(Qt::TextSingleLine, text);
  // drawText takes the baseline, not the top, so the ascent is added to the centred top edge.
  p.drawText(
      QPointF((w / 3 - textSize.width()) / 2,
              (h - w / 12) + (w / 12 - textSize.height()) / 2 + QFontMetricsF(font).ascent()),
      text);
  p.end();
  return platform::Image(canvas, scale);
}

}  // namespace ovra
