// The main screen as the kit sees it: size in points, scale, safe-area insets and whether the
// device is a phone or a tablet. Defaults to a 375×812 phone at scale 2; hosts and tests
// configure it. A process-wide singleton.
#pragma once

#include <QRectF>
#include <QSizeF>
#include <algorithm>

#include "platform/ui/Geometry.h"

namespace ovra::platform {

// The kind of device, as layouts that differ between phones and tablets ask it.
enum class InterfaceIdiom { Phone, Pad };

class ScreenProfile {
 public:
  static ScreenProfile& main();

  QSizeF size() const { return size_; }
  QRectF bounds() const { return QRectF(QPointF(0, 0), size_); }
  double scale() const { return scale_; }
  EdgeInsets safeAreaInsets() const { return safeArea_; }
  // Status bar height: the top safe-area inset, at least 20.
  double statusBarHeight() const { return safeArea_.top > 20 ? safeArea_.top : 20; }
  // A screen at least 780 points long: the tall shape whose layouts keep room for the sensor
  // housing at the top and the home indicator at the bottom.
  bool isTall() const { return std::max(size_.width(), size_.height()) >= 780; }

  InterfaceIdiom interfaceIdiom() const { return idiom_; }
  bool isPhone() const { return idiom_ == InterfaceIdiom::Phone; }
  // Kept by configure(), so a host resizing its window stays a phone or a tablet.
  void setInterfaceIdiom(InterfaceIdiom idiom) { idiom_ = idiom; }

  void configure(const QSizeF& size, double scale, const EdgeInsets& safeArea);
  // The phone default (375×812, scale 2, insets 44 top / 34 bottom).
  void resetToDefault();

 private:
  ScreenProfile();
  QSizeF size_;
  double scale_ = 2;
  EdgeInsets safeArea_;
  InterfaceIdiom idiom_ = InterfaceIdiom::Phone;
};

}  // namespace ovra::platform
