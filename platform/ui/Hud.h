// Short texts shown over everything: the text HUD (a dark bubble, 2 s by default, each call
// a new bubble on top of the earlier ones) and the toast (a bubble near the bottom; toasts
// shown together stack upwards). They ignore touches and remove themselves on the main
// queue's clock. Stateless helpers; the window's root view owns the bubbles.
#pragma once

#include <QPointF>
#include <QString>

#include "platform/foundation/MainQueue.h"

namespace ovra::platform {

class View;

class Hud {
 public:
  static constexpr Duration kDefaultDuration = std::chrono::seconds(2);

  // Shows text centred in inView (nullptr: the key window's root view), moved by offset.
  // Returns the bubble (nullptr when there is nowhere to show it).
  static View* showText(const QString& text, View* inView = nullptr, QPointF offset = {},
                        Duration duration = kDefaultDuration);
  // Shows a toast near the bottom of inView (nullptr: the key window's root view).
  static View* showToast(const QString& text, View* inView = nullptr,
                         Duration duration = kDefaultDuration);
  // Bubbles currently shown in view (HUDs and toasts).
  static int visibleCount(const View* view);
};

}  // namespace ovra::platform
