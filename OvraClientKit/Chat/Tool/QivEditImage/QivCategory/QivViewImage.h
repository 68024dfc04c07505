// Renders a view (with its subviews, without its own transform) into a picture at the main
// screen's scale; the editor's result and the picture handed to the clip screen come from it.
#pragma once

#include <QRectF>

#include "platform/ui/Image.h"

namespace ovra {
namespace platform {
class View;
}

namespace qivimage {

// The bounds rounding of the render: whole, half or next whole by the remainder's size.
float qiv_roundValue(double value);

// The view rendered over its rounded bounds; when rect differs from them, the bitmap cut to
// rect × screen scale with scale 1.0.
platform::Image qiv_imageByViewInRect(platform::View& view, const QRectF& rect);

}  // namespace qivimage
}  // namespace ovra
