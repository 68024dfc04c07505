/*
 * Builds a chat input bar from a configuration and keeps its height in step with the text. Setup
 * places the outer controls first and gives the text view the width that is left; until then the
 * child pointers are null. Each switch tap flips its own button, adjusts the other switches and
 * the text view, then tells the delegate. Text changes arrive as content-size signals, which
 * compare the new content height with the last one and resize the bar and text view by the
 * difference. A send clears the text through the same path, with a flag that selects the shorter
 * duration.
 */
#include "OvraClientKit/ThirdLibs/QInputBar/QInputBarView.h"

#include <QObject>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "OvraClientKit/ThirdLibs/QInputBar/QInputBarViewDataSource.h"
#include "OvraClientKit/ThirdLibs/QInputBar/QInputBarViewDelegate.h"
#include "OvraClientKit/ThirdLibs/QInputBar/UITextViewQEmotion.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

namespace ovra {
namespace {

constexpr double kSwitchSide = 40;
// Centres the switches on a one-line text view: 9 + 40 / 2 and 8 + 42 / 2 both give 29, so these
// values and kTextViewHeight depend on each other.
constexpr double kSwitchTop = 9;
constexpr double kSwitchGap = 6;
constexpr double kTextMargin = 8;
constexpr double kSwitchDuration = 0.2;

// The side insets of the application's first window (none without a window).
platform::EdgeInsets firstWindowInsets() {
  const auto& windows = platform::Application::shared().windows();
  // With no window yet the insets are zero. They are read once during setup, so a later change of
  // insets does not move the controls.
  if (windows.empty() || !windows.front()) return {};
  return windows.front()->safeAreaInsets();
}

}  // namespace

QInputBarView::QInputBarView(const QRectF& frame) : View(frame) {}

QInputBarView::~QInputBarView() {
  // The signal handler and the text view's delegate both point at this bar. They are detached
  // here, before the base class destructors run, so the text view cannot call into a
  // half-destroyed bar.
  if (inputTextView_) {
    QObject::disconnect(inputTextView_, nullptr, this, nullptr);
    inputTextView_->setDelegate(static_cast<platform::TextViewDelegate*>(nullptr));
  }
}

// --- Building -----------------------------------------------------------------------------

void QInputBarView::setupWithConfiguration(QInputBarViewConfiguration configuration) {
  const double width = bounds().width();
  const platform::EdgeInsets insets = firstWindowInsets();
  keyboardSendEnabled_ = configuration.keyboardSendEnabled;
  // x is where the left side ends. In a 375-point bar without insets the voice switch covers 6 to
  // 46, so x is 46; with the switch hidden it is 8.
  const double x =
      configuration.voiceButtonHidden ? insets.left + kTextMargin : buildLeftSide(insets.left);
  // edge is the left end of whatever has been placed on the right so far, and it moves left with
  // each control. With the extend switch at 329, the emoji switch lands at 329 - 6 - 40 = 283.
  double edge = buildRightSide(configuration, width, insets.right);
  const bool placedRight = rightSendButton_ || extendSwitchButton_;
  if (!configuration.emotionButtonHidden) {
    const double ex = placedRight ? edge - kSwitchGap - kSwitchSide
                                  : width - kSwitchGap - kSwitchSide - insets.right;
    emotionSwitchButton_ =
        makeSwitch(QRectF(ex, kSwitchTop, kSwitchSide, kSwitchSide), "q_chat_emoji_black_normal",
                   "q_chat_keyboard_black_normal", &QInputBarView::onEmotionSwitchButtonClick);
    emotionSwitchButton_->setAutoresizingMask(platform::kAutoresizingFlexibleLeftMargin);
    edge = ex;
  }
  // The width leaves a margin on both sides: 283 - 8 - 46 - 8 = 221. buildTextView adds the left
  // margin itself, so the view runs from 54 to 275, 8 points short of the emoji switch.
  buildTextView(x, edge - kTextMargin - x - kTextMargin);
  // Must follow buildTextView, because the record button copies the text view's frame.
  if (!configuration.voiceButtonHidden) buildRecordButton(configuration);

  setBackgroundColor(configuration.inputBarBackgroundColor);
  inputTextView_->setTextColor(configuration.textColor);
  inputTextView_->setBackgroundColor(configuration.textViewBackgroundColor);
  if (recordButton_) recordButton_->setTitleColor(configuration.recordButtonTitleColor);
  // Zero selects 0.2 seconds, so it cannot be used to turn the animation off.
  heightDuration_ = configuration.inputBarHeightChangeAnimationDuration != 0
                        ? configuration.inputBarHeightChangeAnimationDuration
                        : 0.2;
  sendDuration_ = 0.1;

  // One physical pixel high: a third of a point on a screen with scale 3.
  auto line = std::make_unique<platform::View>(
      QRectF(0, 0, width, 1.0 / platform::ScreenProfile::main().scale()));
  line->setBackgroundColor(configuration.inputBarBoardColor);
  line->setAutoresizingMask(platform::kAutoresizingFlexibleWidth);
  addSubview(std::move(line));
}

platform::Button* QInputBarView::makeSwitch(const QRectF& frame, const char* normal,
                                            const char* selected,
                                            void (QInputBarView::*action)(platform::Button&)) {
  auto button = std::make_unique<platform::Button>(frame);
  button->setBackgroundImage(kitUtils::kitImage(normal), platform::kControlStateNormal);
  if (selected)
    button->setBackgroundImage(kitUtils::kitImage(selected), platform::kControlStateSelected);
  // The cast holds because the handler is attached only to this Button.
  button->addTarget(platform::kControlEventTouchUpInside, [this, action](platform::Control& c) {
    (this->*action)(static_cast<platform::Button&>(c));
  });
  // The identifier comes from the normal image's name, for example
  // "inputBar.q_chat_voice_black_normal", so renaming the image also changes what UI tests look
  // up.
  button->setAccessibilityIdentifier(std::string("inputBar.") + normal);
  return addSubview(std::move(button));
}

double QInputBarView::buildLeftSide(double leftInset) {
  voiceSwitchButton_ =
      makeSwitch(QRectF(leftInset + kSwitchGap, kSwitchTop, kSwitchSide, kSwitchSide),
                 "q_chat_voice_black_normal", "q_chat_keyboard_black_normal",
                 &QInputBarView::onVoiceSwitchButtonClick);
  return voiceSwitchButton_->frame().right();
}

double QInputBarView::buildRightSide(QInputBarViewConfiguration& configuration, double width,
                                     double rightInset) {
  // A supplied send button wins over the extend switch whatever extendButtonHidden says. It keeps
  // its size and only its position is set: a 60-point button in a 375-point bar starts at 309.
  // Moving it out of the configuration is why that parameter is not const.
  if (configuration.rightSendButton) {
    const QSizeF size = configuration.rightSendButton->frame().size();
    configuration.rightSendButton->setAutoresizingMask(platform::kAutoresizingFlexibleLeftMargin);
    configuration.rightSendButton->setFrame(
        QRectF(QPointF(width - kSwitchGap - size.width() - rightInset, kSwitchTop), size));
    rightSendButton_ = addSubview(std::move(configuration.rightSendButton));
    return rightSendButton_->frame().left();
  }
  if (configuration.extendButtonHidden) return width - rightInset;
  extendSwitchButton_ = makeSwitch(
      QRectF(width - kSwitchGap - kSwitchSide - rightInset, kSwitchTop, kSwitchSide, kSwitchSide),
      "q_chat_extend_black_normal", nullptr, &QInputBarView::onExtendSwitchButtonClick);
  extendSwitchButton_->setAutoresizingMask(platform::kAutoresizingFlexibleLeftMargin);
  return extendSwitchButton_->frame().left();
}

void QInputBarView::buildTextView(double x, double width) {
  std::unique_ptr<platform::TextView> textView;
  // The data source is asked only here, so it has to be set before setup. Its view keeps its own
  // font, return key and insets, while the autoresizing mask, delegate and frame below are
  // replaced in either case.
  if (auto source = dataSource_.lock()) textView = source->textViewForInputBarView(*this);
  if (!textView) {
    textView = std::make_unique<platform::TextView>();
    textView->setFont(platform::FontAliases::shared().systemFont(17.5));
    textView->setReturnKeyType(platform::ReturnKeyType::Send);
    textView->setCornerRadius(6);
    textView->setTextContainerInset(platform::EdgeInsets{10, 8, 10, 8});
    textView->setEnablesReturnKeyAutomatically(true);
  }
  textView->setAutoresizingMask(platform::kAutoresizingFlexibleWidth);
  textView->setDelegate(static_cast<platform::TextViewDelegate*>(this));
  textView->setFrame(QRectF(x + kTextMargin, kTextMargin, width, kTextViewHeight));
  inputTextView_ = addSubview(std::move(textView));
  // Connected after the frame is set, so placing the view does not trigger growth. The height
  // measured next is the baseline that the first text change is compared with.
  QObject::connect(inputTextView_, &platform::ScrollView::contentSizeChanged, this,
                   [this](const QSizeF&) { contentSizeDidChange(); });
  previousTextViewContentHeight_ = getTextViewContentHeight();
}

void QInputBarView::buildRecordButton(const QInputBarViewConfiguration& configuration) {
  auto button = std::make_unique<platform::Button>(inputTextView_->frame());
  button->setAutoresizingMask(platform::kAutoresizingFlexibleWidth);
  // The pills keep their rounded ends at any width.
  const platform::EdgeInsets caps{10, 10, 10, 10};
  button->setBackgroundImage(kitUtils::kitImage("q_white_input_btn").resizable(caps),
                             platform::kControlStateNormal);
  button->setBackgroundImage(kitUtils::kitImage("q_white_input_press_btn").resizable(caps),
                             platform::kControlStateHighlighted);
  button->setTitle(configuration.speakButtonTitle.value_or(QStringLiteral("按住说话")));
  // Both views share one frame and only alpha decides which is seen, so the button starts
  // transparent unless voice mode is already on.
  button->setAlpha(voiceSwitchButton_ && voiceSwitchButton_->isSelected() ? 1 : 0);
  button->setAccessibilityIdentifier("inputBar.record");
  recordButton_ = addSubview(std::move(button));
}

// --- Text view forwarding -------------------------------------------------------------------

void QInputBarView::textViewBecomeFirstResponder() {
  if (inputTextView_) inputTextView_->becomeFirstResponder();
}

void QInputBarView::textViewResignFirstResponder() {
  if (inputTextView_) inputTextView_->resignFirstResponder();
}

QString QInputBarView::textViewInputNormalText() const {
  return inputTextView_ ? qemotion::normalText(*inputTextView_) : QString();
}

void QInputBarView::insertEmotionAttributedString(
    const std::optional<platform::AttributedString>& piece) {
  if (inputTextView_) qemotion::insertEmotionAttributedString(*inputTextView_, piece);
}

void QInputBarView::insertEmotion(const QString& text) {
  if (inputTextView_) qemotion::insertEmotion(*inputTextView_, text);
}

bool QInputBarView::deleteEmotion() {
  return inputTextView_ && qemotion::deleteEmotion(*inputTextView_);
}

double QInputBarView::clearInputTextBySend() {
  if (!inputTextView_) return 0;
  // Read before the text is cleared, since clearing can shrink the frame. A 63-point view returns
  // 0.1 seconds, a 42-point one returns 0.
  const double height = inputTextView_->frame().height();
  clearInputTextBySendSoon_ = true;
  inputTextView_->setText(QString());  // shrinks at once, over the send duration
  clearInputTextBySendSoon_ = false;
  return height == kTextViewHeight ? 0 : sendDuration_;
}

void QInputBarView::resetTextViewHeightBy(double change) {
  if (!inputTextView_) return;
  QRectF frame = inputTextView_->frame();
  frame.setHeight(frame.height() + change);
  inputTextView_->setFrame(frame);
}

double QInputBarView::getTextViewContentHeight() const {
  if (!inputTextView_) return 0;
  const QSizeF fits = inputTextView_->sizeThatFits(inputTextView_->bounds().size());
  // Narrowing to float first drops tiny rounding residue: 42.0000000001 becomes 42 and stays 42,
  // where rounding up the double would give 43 and a false height change.
  return std::ceil(static_cast<float>(fits.height()));
}

// --- Switches -------------------------------------------------------------------------------

void QInputBarView::showTextView(bool shown) {
  platform::View::animate(platform::durationFromSeconds(kSwitchDuration), [this, shown] {
    if (recordButton_) recordButton_->setAlpha(shown ? 0 : 1);
    if (inputTextView_) inputTextView_->setAlpha(shown ? 1 : 0);
  });
}

void QInputBarView::onVoiceSwitchButtonClick(platform::Button& button) {
  button.setSelected(!button.isSelected());
  if (emotionSwitchButton_) emotionSwitchButton_->setSelected(false);
  if (extendSwitchButton_) extendSwitchButton_->setSelected(false);
  if (button.isSelected()) {
    // Text still set aside from an earlier voice mode (ended by the emoji switch) is kept:
    // what was typed since goes after it instead of replacing it.
    platform::AttributedString aside = inputedText_;
    aside.append(inputTextView_->attributedText());
    inputedText_ = aside;
    inputTextView_->setText(QString());
    inputTextView_->resignFirstResponder();
  } else {
    inputTextView_->setAttributedText(inputedText_);
    // Emptied once restored, otherwise the next switch to voice would put the same text in front
    // of itself.
    inputedText_ = platform::AttributedString();
    inputTextView_->becomeFirstResponder();
  }
  showTextView(!button.isSelected());
  if (auto d = liveDelegate()) d->onVoiceSwitchButtonClick(*this, button);
}

void QInputBarView::onEmotionSwitchButtonClick(platform::Button& button) {
  button.setSelected(!button.isSelected());
  if (voiceSwitchButton_) voiceSwitchButton_->setSelected(false);
  if (extendSwitchButton_) extendSwitchButton_->setSelected(false);
  // Voice-mode text stays set aside until voice is switched off again.
  showTextView(true);
  if (auto d = liveDelegate()) d->onEmotionButtonClick(*this, button);
}

void QInputBarView::onExtendSwitchButtonClick(platform::Button& button) {
  // The extend switch was made without a selected image, so the flag is the only record of its
  // toggle.
  button.setSelected(!button.isSelected());
  if (emotionSwitchButton_) emotionSwitchButton_->setSelected(false);
  if (auto d = liveDelegate()) d->onExtendButtonClick(*this, button);
}

// --- Text view events -----------------------------------------------------------------------

bool QInputBarView::textViewShouldBeginEditing(platform::TextView& textView) {
  // The delegate is told before the switches are reset, so during this call their selected state
  // still shows which one was on.
  if (auto d = liveDelegate()) d->inputTextViewShouldBeginEditing(*this, textView);
  for (platform::Button* b : {voiceSwitchButton_, emotionSwitchButton_, extendSwitchButton_})
    if (b) b->setSelected(false);
  return true;
}

void QInputBarView::textViewDidBeginEditing(platform::TextView& textView) {
  // A zero baseline means nothing has been measured yet; without this the first change would count
  // the whole content height as growth.
  if (previousTextViewContentHeight_ == 0)
    previousTextViewContentHeight_ = getTextViewContentHeight();
  if (auto d = liveDelegate()) d->inputTextViewDidBeginEditing(*this, textView);
}

void QInputBarView::textViewDidEndEditing(platform::TextView& textView) {
  textView.resignFirstResponder();
}

bool QInputBarView::shouldChangeTextInRange(platform::TextView& textView, platform::TextRange,
                                            const QString& replacement) {
  // Only a replacement that is exactly one newline counts as a send, so pasted text containing
  // line breaks goes in unchanged. Returning false keeps the newline out of the text; clearing the
  // text is left to clearInputTextBySend.
  if (!keyboardSendEnabled_ || replacement != QStringLiteral("\n")) return true;
  if (auto d = liveDelegate()) d->onKeyboardSendClick(*this, qemotion::normalText(textView));
  return false;
}

// --- Growth ---------------------------------------------------------------------------------

void QInputBarView::contentSizeDidChange() {
  const double h = getTextViewContentHeight();
  const double p = previousTextViewContentHeight_;
  const bool shrinking = h < p;
  // Shrinking is always followed. Growth needs some text and a previous height below the limit, so
  // at 147 further lines no longer change the bar.
  if (shrinking || (p != kMaxContentHeight && inputTextView_->length() > 0)) {
    // Growth is cut at the limit: from 140 to a needed 170, d is min(30, 7) = 7. When shrinking
    // from 147 to 120, d is -27.
    const double d = std::min(h - p, kMaxContentHeight - p);
    if (d != 0) {
      // Copied into a local because the member flag is reset at the end of this method.
      const bool bySend = clearInputTextBySendSoon_;
      platform::View::animate(
          platform::durationFromSeconds(bySend ? sendDuration_ : heightDuration_),
          [this, d, shrinking, bySend] {
            // The text view shrinks before the bar and grows after it, so between the two steps it
            // does not stick out of the bar. QRectF::setTop moves only the top edge, so the height
            // changes by d as well.
            if (shrinking) resetTextViewHeightBy(d);
            QRectF frame = this->frame();
            frame.setTop(frame.top() - d);  // keeps the bottom edge
            setFrame(frame);
            if (!shrinking) resetTextViewHeightBy(d);
            if (auto del = liveDelegate()) del->heightDidChange(*this, *inputTextView_, d, bySend);
          });
    }
    // Stored with the cap, so a later drop is measured from 147 and not from the full content
    // height.
    previousTextViewContentHeight_ = std::min(h, kMaxContentHeight);
  }
  clearInputTextBySendSoon_ = false;
  if (previousTextViewContentHeight_ != kMaxContentHeight) return;
  // Keeps the last line in sight once the text scrolls inside the view.
  scrollTimer_.cancel();
  // Cancelling the earlier timer leaves one pending scroll during fast typing. The height is
  // measured again when it fires; 190 points of content in a 147-point view gives an offset of 43.
  scrollTimer_ = platform::MainQueue::current().after(std::chrono::milliseconds(10), [this] {
    const double contentHeight = getTextViewContentHeight();
    inputTextView_->setContentOffset(QPointF(0, contentHeight - inputTextView_->bounds().height()),
                                     true);
  });
}

}  // namespace ovra
