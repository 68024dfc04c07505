// JPEG bytes of a picture for the still-image output, on TurboJPEG. One small function so the
// output can move to the image encoder of platform/media when that is in place.
#pragma once

#include <QImage>
#include <string>

#include "platform/media/MediaError.h"

namespace ovra::platform::media {

// quality 0..1 (clamped); the picture's alpha is dropped.
MediaExpected<std::string> encodeStillJpeg(const QImage& picture, double quality);

}  // namespace ovra::platform::media
