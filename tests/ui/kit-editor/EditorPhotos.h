// A photo for the editor tests: sky over a darker ground, so strokes, labels and the menu show
// against both halves.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QSize>

#include "platform/ui/Image.h"

namespace ovra::test {

inline platform::Image skyOverGroundPhoto(QSize pixels = QSize(750, 1000)) {
  QImage p(pixels, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&p);
  const int sky = pixels.height() / 2;
  painter.fillRect(QRect(0, 0, pixels.width(), sky), QColor(120, 170, 220));
  painter.fillRect(QRect(0, sky, pixels.width(), pixels.height() - sky), QColor(70, 110, 60));
  painter.end();
  return platform::Image(p, 1.0);
}

}  // namespace ovra::test
