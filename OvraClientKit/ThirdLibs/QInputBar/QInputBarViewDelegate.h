// What an input-bar kit bar tells its owner: switch taps, editing, a keyboard send and every
// height change (with whether it came from emptying the text after a send). Empty defaults: a
// method the owner does not override is skipped.
#pragma once

#include <QString>

namespace ovra {

namespace platform {
class Button;
class TextView;
}  // namespace platform

class QInputBarView;

class QInputBarViewDelegate {
 public:
  virtual ~QInputBarViewDelegate() = default;

  virtual void onVoiceSwitchButtonClick(QInputBarView& bar, platform::Button& button) {}
  virtual void onEmotionButtonClick(QInputBarView& bar, platform::Button& button) {}
  virtual void onExtendButtonClick(QInputBarView& bar, platform::Button& button) {}
  // The answer is not used: editing always begins.
  virtual bool inputTextViewShouldBeginEditing(QInputBarView& bar, platform::TextView& textView) {
    return true;
  }
  virtual void inputTextViewDidBeginEditing(QInputBarView& bar, platform::TextView& textView) {}
  // text: the plain text with emoji codes.
  virtual void onKeyboardSendClick(QInputBarView& bar, const QString& text) {}
  // Called inside the bar's height animation.
  virtual void heightDidChange(QInputBarView& bar, platform::TextView& textView, double change,
                               bool becauseSendText) {}
};

}  // namespace ovra
