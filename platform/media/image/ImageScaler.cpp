#include "platform/media/image/ImageScaler.h"

#include <algorithm>
#include <cmath>

namespace ovra::platform::media {

QImage scaledToFit(const QImage& image, int maxPixelSize) {
  const int longSide = std::max(image.width(), image.height());
  if (image.isNull() || maxPixelSize <= 0 || longSide <= maxPixelSize) return image;
  const double k = double(maxPixelSize) / longSide;
  const int width = std::max(1, int(std::lround(image.width() * k)));
  const int height = std::max(1, int(std::lround(image.height() * k)));
  return scaledTo(image, width, height);
}

QImage scaledTo(const QImage& image, int width, int height) {
  if (image.isNull() || width <= 0 || height <= 0) return {};
  if (image.width() == width && image.height() == height) return image;
  return image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace ovra::platform::media
