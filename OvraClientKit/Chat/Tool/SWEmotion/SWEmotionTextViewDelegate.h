// Asked by the emoji text operations before a picture goes into a text view; the input bar
// answers it to keep the text within its limit.
#pragma once

namespace ovra::platform {
class AttributedString;
class TextView;
}  // namespace ovra::platform

namespace ovra {

class SWEmotionTextViewDelegate {
 public:
  virtual ~SWEmotionTextViewDelegate() = default;

  // proposed is the whole new content; false keeps the text view as it is.
  virtual bool sw_emotionTextViewShouldChangeToAttributedText(
      platform::TextView& textView, const platform::AttributedString& proposed) {
    return true;
  }
};

}  // namespace ovra
