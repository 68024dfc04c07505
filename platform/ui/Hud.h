// Short texts shown over everything: the text HUD (a dark bubble, 2 s by default, each call
// a new bubble on top of the earlier ones) and the toast (a bubble near the bottom; toasts
// shown together stack upwards). They ignore touches and remove themselves on the main
// queue's clock. Stateless helpers; the window's root view owns the bubbles.
#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QString>
#include <functional>

#include "platform/foundation/MainQueue.h"

namespace ovra::platform {

class View;

// How toasts look. One shared configuration: made on the first toast (by the maker, when
// one is set) and made again on reset, so later changes of what the maker reads do not
// reach toasts until then.
struct ToastStyle {
  QColor backgroundColor = QColor(51, 51, 51);
  QColor textColor = Qt::white;
  QFont font;             // no family: the system font at 14
  double lineHeight = 0;  // 0: the font's own
  double horizontalPadding = 10;
  double verticalPadding = 10;
  double cornerRadius = 5;
  double minimumWidth = 0;
  double minimumTopMargin = 0;  // toasts stacking upwards stop there
  double minimumSideMargin = 20;
};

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
  // The configuration toasts use, made now when there is none.
  static const ToastStyle& toastStyle();
  // Who makes the configuration (nullptr: the defaults above); drops the current one.
  static void setToastStyleMaker(std::function<ToastStyle()> maker);
  // Drops the configuration; the next toast makes it again.
  static void resetToastStyle();
  // Bubbles currently shown in view (HUDs and toasts).
  static int visibleCount(const View* view);
};

}  // namespace ovra::platform
