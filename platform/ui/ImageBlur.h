// Gaussian-like blur of pixels in place (three box passes each way), for the blur-behind
// effect view and the soft shadows of shape views. Works on any image; it is converted to
// premultiplied ARGB32 first, so that clear pixels never bleed their colour.
#pragma once

class QImage;

namespace ovra::platform {

// sigma in pixels; below half a pixel nothing changes.
void blurImage(QImage& image, double sigma);

}  // namespace ovra::platform
