// The picker's small drawn pictures: the choice circle of items and of the full-size toggle.
#pragma once

#include <QColor>

#include "platform/ui/Image.h"

namespace ovra::PhotoPickerIcons {

// A ring on a disc of fill (faint dark by default, so that it shows on pictures), side
// points across.
platform::Image ring(double side, const QColor& ringColor,
                     const QColor& fill = QColor(0, 0, 0, 60));
// A filled disc, with a check mark when check is set.
platform::Image disc(double side, const QColor& fill, bool check);

}  // namespace ovra::PhotoPickerIcons
