/*
 * Reads, turns and shrinks pictures for the editor. The three functions share no state and work on
 * upright or decoded pixels, converting between points and pixels where the picture's scale asks
 * for it. Input that can't be used gives no colour or a null image instead of an error.
 */
#include "OvraClientKit/Chat/Tool/QivEditImage/QivCategory/QivImageCommon.h"

#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <string>

#include "platform/media/image/ImageScaler.h"
#include "platform/media/image/ImageSource.h"

namespace ovra::qivcommon {

std::optional<QColor> qiv_colorAtPixel(const platform::Image& image, const QPointF& point) {
  if (image.isNull()) return std::nullopt;
  const QSizeF size = image.size();
  // QRectF::contains accepts points on the border, so the right and bottom edges are ruled out
  // separately.
  if (!QRectF(QPointF(0, 0), size).contains(point) || point.x() >= size.width() ||
      point.y() >= size.height()) {
    return std::nullopt;
  }
  const QImage pixels = image.uprightPixels();
  // Pixels per point: with k = 2, x = 10.4 becomes (10 + 0.5) * 2 = 21, so column 21 is read.
  const double k = pixels.width() / size.width();
  // The middle of the point's own pixels, kept inside the picture.
  const int x = std::clamp(int((std::trunc(point.x()) + 0.5) * k), 0, pixels.width() - 1);
  const int y = std::clamp(int((std::trunc(point.y()) + 0.5) * k), 0, pixels.height() - 1);
  const QRgb premultiplied = qPremultiply(pixels.pixel(x, y));
  return QColor(qRed(premultiplied), qGreen(premultiplied), qBlue(premultiplied),
                qAlpha(premultiplied));
}

platform::Image qiv_imageRotatedByRadians(const platform::Image& image, double radians) {
  if (image.isNull()) return platform::Image();
  const QSizeF size = image.size();
  const QRectF turned = QTransform().rotateRadians(radians).mapRect(QRectF(QPointF(0, 0), size));
  // Rounding to the nearest whole point absorbs the noise of sine and cosine: 100 x 50 turned a
  // quarter gives 50 x 100.
  const int w = int(turned.width() + 0.5), h = int(turned.height() + 0.5);
  if (w <= 0 || h <= 0) return platform::Image();
  QImage canvas(w, h, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::transparent);
  QPainter p(&canvas);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // The origin moves to the canvas centre before the turn, and the picture is drawn centred on it,
  // so it turns about its own middle.
  p.translate(w / 2.0, h / 2.0);
  p.rotate(radians * 180 / std::acos(-1.0));
  p.drawImage(QRectF(-size.width() / 2, -size.height() / 2, size.width(), size.height()),
              image.uprightPixels());
  p.end();
  return platform::Image(canvas, 1.0);
}

platform::Image qiv_scaledImageWithData(std::string_view data, const QSizeF& size, double scale,
                                        platform::ImageOrientation orientation) {
  auto source = platform::media::ImageSource::fromData(std::string(data));
  if (!source) return platform::Image();
  auto first = source->imageAtIndex(0);
  if (!first) return platform::Image();
  // The fraction is cut off, so a longer side under 1 gives a null image.
  const int longest = int(std::max(size.width(), size.height()));
  if (longest <= 0) return platform::Image();
  return platform::Image(platform::media::scaledToFit(first->pixels(), longest), scale,
                         orientation);
}

}  // namespace ovra::qivcommon
