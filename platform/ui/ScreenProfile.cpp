/*
 * Holds the process-wide screen metrics, built on first use with the phone default.
 */
#include "platform/ui/ScreenProfile.h"

namespace ovra::platform {

ScreenProfile& ScreenProfile::main() {
  static ScreenProfile instance;
  return instance;
}

ScreenProfile::ScreenProfile() { resetToDefault(); }

void ScreenProfile::configure(const QSizeF& size, double scale, const EdgeInsets& safeArea) {
  size_ = size;
  // A zero or negative scale becomes 1; the idiom is left as it was.
  scale_ = scale > 0 ? scale : 1;
  safeArea_ = safeArea;
}

void ScreenProfile::resetToDefault() {
  configure(QSizeF(375, 812), 2, EdgeInsets{44, 0, 34, 0});
  idiom_ = InterfaceIdiom::Phone;
}

}  // namespace ovra::platform
