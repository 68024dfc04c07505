// The input-bar kit's keyboard observer: follows the keyboard's will-show and will-hide
// notifications on the default center and turns them into one hook with the keyboard's end
// frame, animation options and duration. Subclasses (QKeyboardManager) do the layout; the
// base does nothing with them. Owned by whoever lays out a screen's input area.
#pragma once

#include <QRectF>
#include <memory>
#include <vector>

#include "platform/foundation/ObserverToken.h"

namespace ovra {

namespace platform {
struct Notification;
class ViewController;
}  // namespace platform

class QKeyboardBaseManager {
 public:
  explicit QKeyboardBaseManager(const std::shared_ptr<platform::ViewController>& viewController);
  virtual ~QKeyboardBaseManager();
  QKeyboardBaseManager(const QKeyboardBaseManager&) = delete;
  QKeyboardBaseManager& operator=(const QKeyboardBaseManager&) = delete;

  // The screen whose view holds the bar and the boards (held weakly).
  std::shared_ptr<platform::ViewController> viewController() const {
    return viewController_.lock();
  }
  double inputBarHeightChangeAnimationDuration() const {
    return inputBarHeightChangeAnimationDuration_;
  }
  void setInputBarHeightChangeAnimationDuration(double seconds) {
    inputBarHeightChangeAnimationDuration_ = seconds;
  }

  // Animation options of a keyboard curve: curves 1 to 3 shifted into the option bits, any
  // other value (the keyboard's own curve 7 among them) no options.
  static unsigned animationOptionsForCurve(long curve);

 protected:
  // endFrame in window coordinates; duration in seconds.
  virtual void onKeyboardWillShowOrHideByNotifications(const QRectF& endFrame, unsigned options,
                                                       double duration, bool showKeyboard) {}

 private:
  void keyboardWillShowOrHide(const platform::Notification& notification, bool showing);

  std::weak_ptr<platform::ViewController> viewController_;
  double inputBarHeightChangeAnimationDuration_ = 0.2;
  std::vector<platform::ObserverToken> observers_;
};

}  // namespace ovra
