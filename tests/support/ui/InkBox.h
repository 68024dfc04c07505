// The ink box of a rendered area, for tests that compare where glyphs and pictures are drawn:
// the bounds of the pixels in rect that are dark or saturated (a white or pale background
// does not count), in points of an image rendered at scale 2.
//
//   const QRectF ink = test::inkIn(host->renderToImage(2), glyphRect);
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QRectF>

namespace ovra::test {

// The ink box of what is drawn in rect of image (scale 2), or an empty one.
inline QRectF inkIn(const QImage& image, const QRectF& rect) {
  QRectF ink;
  const QRect px = QRectF(rect.topLeft() * 2, rect.size() * 2).toAlignedRect() & image.rect();
  for (int y = px.top(); y <= px.bottom(); ++y) {
    for (int x = px.left(); x <= px.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.alpha() > 100 && (c.value() < 200 || c.hsvSaturation() > 60)) {
        ink |= QRectF(x / 2.0, y / 2.0, 0.5, 0.5);
      }
    }
  }
  return ink;
}

}  // namespace ovra::test
