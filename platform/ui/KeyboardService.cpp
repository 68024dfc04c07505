/*
 * Tracks whether a keyboard is up and announces each change with four notifications. show and hide
 * flip the flag and hand post the start and end frames, which are computed from the main screen's
 * size and the stored height at that moment. No timer runs, so the Did notifications follow the
 * Will ones directly.
 */
#include "platform/ui/KeyboardService.h"

#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ScreenProfile.h"

namespace ovra::platform {
namespace {
constexpr int kKeyboardAnimationCurve = 7;
}

KeyboardService& KeyboardService::shared() {
  static KeyboardService instance;
  return instance;
}

// Negative heights and NaN both end up as 0.
void KeyboardService::setHeight(double height) { height_ = height > 0 ? height : 0; }

QRectF KeyboardService::shownFrame() const {
  QSizeF screen = ScreenProfile::main().size();
  return QRectF(0, screen.height() - height_, screen.width(), height_);
}

// Same size as the shown frame, just below the screen: with a screen 800 high and a height of 300,
// y is 800 here and 500 when shown.
QRectF KeyboardService::hiddenFrame() const {
  QSizeF screen = ScreenProfile::main().size();
  return QRectF(0, screen.height(), screen.width(), height_);
}

QRectF KeyboardService::frame() const { return visible_ ? shownFrame() : hiddenFrame(); }

void KeyboardService::show() {
  if (visible_) return;
  // Set before posting, so observers that ask for frame() already get the end position and a
  // nested show() does nothing.
  visible_ = true;
  post(true, hiddenFrame(), shownFrame());
}

void KeyboardService::hide() {
  if (!visible_) return;
  visible_ = false;
  post(false, shownFrame(), hiddenFrame());
}

void KeyboardService::post(bool showing, const QRectF& begin, const QRectF& end) {
  AnyMap info{{std::string(kUIKeyboardFrameBeginUserInfoKey), begin},
              {std::string(kUIKeyboardFrameEndUserInfoKey), end},
              {std::string(kUIKeyboardAnimationDurationUserInfoKey), animationDuration_},
              {std::string(kUIKeyboardAnimationCurveUserInfoKey), kKeyboardAnimationCurve}};
  auto& center = NotificationCenter::defaultCenter();
  center.post(kUIKeyboardWillChangeFrameNotification, {}, info);
  center.post(showing ? kUIKeyboardWillShowNotification : kUIKeyboardWillHideNotification, {},
              info);
  center.post(kUIKeyboardDidChangeFrameNotification, {}, info);
  center.post(showing ? kUIKeyboardDidShowNotification : kUIKeyboardDidHideNotification, {}, info);
}

void KeyboardService::resetForTesting() {
  // Cleared directly rather than through hide(), so observers hear nothing.
  visible_ = false;
  height_ = 0;
  animationDuration_ = 0.25;
}

}  // namespace ovra::platform
