// The on-screen keyboard stand-in: posts the platform's keyboard notifications on the
// default NotificationCenter, synchronously, when the window's first responder changes.
// Show: WillChangeFrame, WillShow, DidChangeFrame, DidShow. Hide: the same with Hide, posted
// before the resigning responder's isFirstResponder() clears. A process-wide singleton.
//
// userInfo: kUIKeyboardFrameBeginUserInfoKey / kUIKeyboardFrameEndUserInfoKey (QRectF, screen
// coordinates), kUIKeyboardAnimationDurationUserInfoKey (double seconds),
// kUIKeyboardAnimationCurveUserInfoKey (int).
#pragma once

#include <QRectF>
#include <string_view>

namespace ovra::platform {

inline constexpr std::string_view kUIKeyboardWillShowNotification =
    "UIKeyboardWillShowNotification";
inline constexpr std::string_view kUIKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
inline constexpr std::string_view kUIKeyboardWillHideNotification =
    "UIKeyboardWillHideNotification";
inline constexpr std::string_view kUIKeyboardDidHideNotification = "UIKeyboardDidHideNotification";
inline constexpr std::string_view kUIKeyboardWillChangeFrameNotification =
    "UIKeyboardWillChangeFrameNotification";
inline constexpr std::string_view kUIKeyboardDidChangeFrameNotification =
    "UIKeyboardDidChangeFrameNotification";
inline constexpr std::string_view kUIKeyboardFrameBeginUserInfoKey =
    "UIKeyboardFrameBeginUserInfoKey";
inline constexpr std::string_view kUIKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
inline constexpr std::string_view kUIKeyboardAnimationDurationUserInfoKey =
    "UIKeyboardAnimationDurationUserInfoKey";
inline constexpr std::string_view kUIKeyboardAnimationCurveUserInfoKey =
    "UIKeyboardAnimationCurveUserInfoKey";

class KeyboardService {
 public:
  static KeyboardService& shared();

  // Keyboard height in points: 0 on a desktop (the default); tests set a phone-like one.
  double height() const { return height_; }
  void setHeight(double height);
  double animationDuration() const { return animationDuration_; }
  void setAnimationDuration(double seconds) { animationDuration_ = seconds; }
  bool isVisible() const { return visible_; }
  // The keyboard's frame on screen (below the screen when hidden).
  QRectF frame() const;

  // Called by Window on first-responder changes; posts the notifications.
  void show();
  void hide();
  // Hidden, height 0, duration 0.25 (tests).
  void resetForTesting();

 private:
  KeyboardService() = default;
  QRectF shownFrame() const;
  QRectF hiddenFrame() const;
  void post(bool showing, const QRectF& begin, const QRectF& end);

  double height_ = 0;
  double animationDuration_ = 0.25;
  bool visible_ = false;
};

}  // namespace ovra::platform
