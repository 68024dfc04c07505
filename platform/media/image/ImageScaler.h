// The one resampler of platform/media: area-averaging downscales (Qt's smooth scaling), used
// by thumbnails, the messaging client's thumbnail encoder and the benchmarks alike.
#pragma once

#include <QImage>

namespace ovra::platform::media {

// image scaled so its longer side is maxPixelSize (aspect kept); never enlarged.
QImage scaledToFit(const QImage& image, int maxPixelSize);
// image scaled to exactly width x height.
QImage scaledTo(const QImage& image, int width, int height);

}  // namespace ovra::platform::media
