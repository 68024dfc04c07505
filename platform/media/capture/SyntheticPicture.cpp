/*
 * Paints the test picture straight into a premultiplied ARGB image: four flat rectangles first,
 * then a white box with the number over their meeting point. The two palettes have no colour in
 * common, so one quadrant's pixel is enough to tell which was used.
 */
#include "platform/media/capture/SyntheticPicture.h"

#include <QFont>
#include <QPainter>

namespace ovra::platform::media {

SyntheticPalette SyntheticPalette::back() {
  return {{QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255), QColor(255, 255, 0)}};
}

SyntheticPalette SyntheticPalette::front() {
  return {{QColor(0, 255, 255), QColor(255, 0, 255), QColor(255, 255, 255), QColor(0, 0, 0)}};
}

QImage syntheticQuadrants(QSize size, std::int64_t frameNumber, const SyntheticPalette& palette) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  // An empty size or a failed allocation gives a null image, which the painter could not draw on.
  if (image.isNull()) return image;
  const int w = size.width(), h = size.height();
  // The right and bottom quadrants take the odd pixel (width 5 splits into 2 and 3). The image
  // starts uninitialised, so the four must cover it completely.
  const int hw = w / 2, hh = h / 2;
  QPainter p(&image);
  p.fillRect(0, 0, hw, hh, palette.quadrants[0]);
  p.fillRect(hw, 0, w - hw, hh, palette.quadrants[1]);
  p.fillRect(0, hh, hw, h - hh, palette.quadrants[2]);
  p.fillRect(hw, hh, w - hw, h - hh, palette.quadrants[3]);
  // At 1280x720 the box is 320x144 and the digits 108 pixels high; the minimums keep tiny pictures
  // from getting an empty box or font.
  const int boxH = std::max(8, h / 5);
  const int boxW = std::max(16, w / 4);
  const QRect box((w - boxW) / 2, (h - boxH) / 2, boxW, boxH);
  p.fillRect(box, Qt::white);
  QFont font;
  font.setPixelSize(std::max(6, boxH * 3 / 4));
  p.setFont(font);
  p.setPen(Qt::black);
  p.drawText(box, Qt::AlignCenter, QString::number(frameNumber));
  return image;
}

}  // namespace ovra::platform::media
