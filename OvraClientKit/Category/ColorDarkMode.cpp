/*
 * Resolves light and dark colour pairs, at present by returning the light one and ignoring the
 * dark.
 */
#include "OvraClientKit/Category/ColorDarkMode.h"

namespace ovra {

QColor ColorDarkMode::colorPairsWithLightColor(const QColor& light, const QColor& /*dark*/) {
  return light;
}

QColor ColorDarkMode::alertBackgroundColor() {
  return colorPairsWithLightColor(QColor::fromRgbF(1, 1, 1, 0.7), QColor(44, 44, 44));
}

}  // namespace ovra
