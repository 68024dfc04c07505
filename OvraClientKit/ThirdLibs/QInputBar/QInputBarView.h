// The input-bar kit's self-contained chat input bar: a voice switch on the left, a growing
// text view in the middle, emoji and extend switches (or the caller's send button) on the
// right, and a hold-to-talk button in the text view's place in voice mode. It grows upwards
// with its text (keeping its bottom edge) up to a content height of 147 points and tells its
// delegate every switch tap, keyboard send and height change. The keyboard manager
// (QKeyboardManager) moves it with the keyboard and the boards; nothing in the kit's own
// screens creates one (the live input box is NoxChatBox).
//
//   auto bar = std::make_unique<QInputBarView>(QRectF(0, 0, 375, 58));
//   bar->setDelegate(owner);
//   bar->setupWithConfiguration(QInputBarViewConfiguration::defaultInputBarViewConfiguration());
#pragma once

#include <memory>
#include <optional>

#include "OvraClientKit/ThirdLibs/QInputBar/QInputBarViewConfiguration.h"
#include "platform/foundation/MainQueue.h"
#include "platform/ui/AttributedString.h"
#include "platform/ui/TextViewDelegate.h"
#include "platform/ui/View.h"

namespace ovra {

namespace platform {
class Button;
class TextView;
}  // namespace platform

class QInputBarViewDataSource;
class QInputBarViewDelegate;

class QInputBarView : public platform::View, public platform::TextViewDelegate {
 public:
  // The text view's height with one line, and the content height the bar grows to at most.
  static constexpr double kTextViewHeight = 42;
  static constexpr double kMaxContentHeight = 147;

  explicit QInputBarView(const QRectF& frame = QRectF());
  ~QInputBarView() override;

  void setDelegate(const std::shared_ptr<QInputBarViewDelegate>& delegate) { delegate_ = delegate; }
  void setDataSource(const std::shared_ptr<QInputBarViewDataSource>& dataSource) {
    dataSource_ = dataSource;
  }

  // Builds the bar inside its current bounds; once, after the frame and data source are set.
  void setupWithConfiguration(QInputBarViewConfiguration configuration);

  platform::TextView* inputTextView() const { return inputTextView_; }
  // Absent when the configuration hides them.
  platform::Button* voiceSwitchButton() const { return voiceSwitchButton_; }
  platform::Button* emotionSwitchButton() const { return emotionSwitchButton_; }
  platform::Button* extendSwitchButton() const { return extendSwitchButton_; }
  platform::Button* recordButton() const { return recordButton_; }
  platform::Button* rightSendButton() const { return rightSendButton_; }

  bool keyboardSendEnabled() const { return keyboardSendEnabled_; }
  void setKeyboardSendEnabled(bool enabled) { keyboardSendEnabled_ = enabled; }
  double inputBarHeightChangeAnimationDuration() const { return heightDuration_; }
  double inputBarHeightChangeAnimationWhenSendDuration() const { return sendDuration_; }
  // The text set aside while the bar is in voice mode (pictures kept).
  const platform::AttributedString& inputedText() const { return inputedText_; }
  double previousTextViewContentHeight() const { return previousTextViewContentHeight_; }

  void textViewBecomeFirstResponder();
  void textViewResignFirstResponder();
  // The plain text with emoji pictures turned back into their codes.
  QString textViewInputNormalText() const;
  void insertEmotionAttributedString(const std::optional<platform::AttributedString>& piece);
  void insertEmotion(const QString& text);
  bool deleteEmotion();
  // Empties the text view after a send; returns how long the bar takes to shrink back
  // (0 when it had one line).
  double clearInputTextBySend();
  // Adds change to the text view's height, keeping its origin.
  void resetTextViewHeightBy(double change);
  // The height the text view's content needs at its current width, in whole points.
  double getTextViewContentHeight() const;

  // The switches' actions (touch-up-inside).
  void onVoiceSwitchButtonClick(platform::Button& button);
  void onEmotionSwitchButtonClick(platform::Button& button);
  void onExtendSwitchButtonClick(platform::Button& button);

  bool textViewShouldBeginEditing(platform::TextView& textView) override;
  void textViewDidBeginEditing(platform::TextView& textView) override;
  void textViewDidEndEditing(platform::TextView& textView) override;
  bool shouldChangeTextInRange(platform::TextView& textView, platform::TextRange range,
                               const QString& replacement) override;

 private:
  double buildLeftSide(double leftInset);
  double buildRightSide(QInputBarViewConfiguration& configuration, double width, double rightInset);
  void buildTextView(double x, double width);
  void buildRecordButton(const QInputBarViewConfiguration& configuration);
  platform::Button* makeSwitch(const QRectF& frame, const char* normal, const char* selected,
                               void (QInputBarView::*action)(platform::Button&));
  // The text view's content size changed: grow or shrink with it.
  void contentSizeDidChange();
  void showTextView(bool shown);
  std::shared_ptr<QInputBarViewDelegate> liveDelegate() const { return delegate_.lock(); }

  std::weak_ptr<QInputBarViewDelegate> delegate_;
  std::weak_ptr<QInputBarViewDataSource> dataSource_;
  platform::TextView* inputTextView_ = nullptr;
  platform::Button* voiceSwitchButton_ = nullptr;
  platform::Button* emotionSwitchButton_ = nullptr;
  platform::Button* extendSwitchButton_ = nullptr;
  platform::Button* recordButton_ = nullptr;
  platform::Button* rightSendButton_ = nullptr;
  bool keyboardSendEnabled_ = true;
  double heightDuration_ = 0.2;
  double sendDuration_ = 0.1;
  platform::AttributedString inputedText_;
  double previousTextViewContentHeight_ = 0;
  bool clearInputTextBySendSoon_ = false;
  platform::Timer scrollTimer_;
};

}  // namespace ovra
