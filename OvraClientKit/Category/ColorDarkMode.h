// Colours with a light and a dark appearance. The platform has no dark interface style, so a
// pair resolves to its light colour, as on systems without one.
#pragma once

#include <QColor>

namespace ovra {

class ColorDarkMode {
 public:
  static QColor colorPairsWithLightColor(const QColor& light, const QColor& dark);
  // White at alpha 0.7, dark grey 44/255 opaque.
  static QColor alertBackgroundColor();
};

}  // namespace ovra
