// Image helpers of the photo editor: the colour at one point of a picture (the mosaic
// brush's colour source), a copy turned by an angle, and a thumbnail made from encoded data.
//
//   std::optional<QColor> c = qivcommon::qiv_colorAtPixel(photo, QPointF(120, 40));
#pragma once

#include <QColor>
#include <QPointF>
#include <QSizeF>
#include <optional>
#include <string_view>

#include "platform/ui/Image.h"

namespace ovra::qivcommon {

// The colour at point (in the picture's points, upright); none outside [0, width) x
// [0, height). Components are as stored, premultiplied by alpha.
std::optional<QColor> qiv_colorAtPixel(const platform::Image& image, const QPointF& point);
// The picture turned clockwise by radians on a canvas of the turned bounding box (whole
// points), at scale 1.
platform::Image qiv_imageRotatedByRadians(const platform::Image& image, double radians);
// The first picture of data as stored, its longer side at most the longer side of size in
// pixels, tagged with scale and orientation; null when the data is no picture the media layer
// reads.
platform::Image qiv_scaledImageWithData(std::string_view data, const QSizeF& size, double scale,
                                        platform::ImageOrientation orientation);

}  // namespace ovra::qivcommon
