// The enlarged touch area of buttons, as the kit names it, over platform::Button's
// enlarged edge (which every button of the process has): a button takes touches that land
// within the insets around its bounds.
//
//   buttonext::setEnlargeEdge(*close, 10);   // a 20 x 20 button now answers a 40 x 40 area
#pragma once

#include <QRectF>

namespace ovra::platform {
class Button;
}  // namespace ovra::platform

namespace ovra::kit::buttonext {

// All four insets.
void setEnlargeEdge(platform::Button& button, double size);
void setEnlargeEdgeWithTop(platform::Button& button, double top, double right, double bottom,
                           double left);
// The bounds grown by the insets; the bounds when none are set.
QRectF enlargedRect(const platform::Button& button);

}  // namespace ovra::kit::buttonext
