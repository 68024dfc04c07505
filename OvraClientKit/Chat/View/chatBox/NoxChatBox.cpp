/*
 * Runs the chat input bar as a small state machine: button handlers and the text view's focus
 * callbacks change status_, swap pictures and focus, then hand the old and new state to the
 * delegate. Text changes flow through textViewDidChange, which refreshes the hint text, measures
 * the field, places the subviews and reports the wanted bar height. Recording, typing hints and
 * quick entries run on main-queue timers whose callbacks hold a QPointer, so a late one finds a
 * null pointer instead of a destroyed bar. Subviews are made lazily by their getters, but the
 * constructor creates those the layout needs, because handlers use the raw pointers directly.
 */
#include "OvraClientKit/Chat/View/chatBox/NoxChatBox.h"

#include <QFontMetricsF>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <limits>

#include "OvraClientKit/Category/ImageExtension.h"
#include "OvraClientKit/Category/StringExtension.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Model/YodEmotion.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "OvraClientKit/Chat/View/chatBox/CommonWordsView.h"
#include "OvraClientKit/Chat/View/chatBox/NoxChatBarItemView.h"
#include "OvraClientKit/Chat/View/chatBox/NoxChatBoxBarViewDataSource.h"
#include "OvraClientKit/Chat/View/chatBox/NoxChatBoxBarViewDelegate.h"
#include "OvraClientKit/Chat/View/chatBox/NoxChatBoxDelegate.h"
#include "OvraClientKit/Chat/View/chatBox/NoxFaceManager.h"
#include "OvraClientKit/Chat/View/chatBox/alert/CommonWordsAlertController.h"
#include "OvraClientKit/Src/OvraKitCustomInfo.h"
#include "OvraClientKit/ThirdLibs/Category/UITextView/TextViewYodEmotion.h"
#include "platform/foundation/AppLifecycle.h"
#include "platform/ui/Button.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"

namespace ovra {
namespace {

// Measured up from the bottom edge: at the resting height of 56 a button has 14 points above and
// below it (14 + 28 + 14).
constexpr double kButtonSide = 28;
constexpr double kButtonBottom = 14;
// The resting field also fills the 56 points exactly: 8 + 40 + 8. A taller field keeps this bottom
// gap and grows upwards.
constexpr double kFieldBottom = 8;
constexpr double kFieldHeight = 40;

QString bundleImage(const QString& name) {
  return QStringLiteral("%1/%2").arg(QStringLiteral("OvraClient.bundle"), name);
}

void log(int line, const QString& text) {
  kitUtils::customLogWithFunction("NoxChatBox", line, text.toStdString());
}

// A function-local static reached by reference, so the setter can assign through it. While it
// holds a function, it takes precedence over the service sender.
NoxChatBox::HintSender& hintSender() {
  static NoxChatBox::HintSender sender;
  return sender;
}

// Where typing hints go: the service, as the owner of the bar installed it.
NoxChatBox::HintSender& serviceHintSender() {
  static NoxChatBox::HintSender sender;
  return sender;
}

// With neither sender installed the hint is dropped. The sender is looked up when the hint goes
// out, so one installed during the delay is still used.
void sendHint(const std::string& text) {
  if (hintSender()) return hintSender()(text);
  if (serviceHintSender()) serviceHintSender()(text);
}

// Read afresh at each call, which lets resumeTextHeight pick up a changed setting. An unset colour
// becomes an invalid QColor.
QColor barBackground() {
  return OvraKitCustomInfo::shareCustomInfo()->ChatBox_backGroundColor.value_or(QColor());
}

}  // namespace

// The order matters twice. The talk button takes its border colour from the top line, and
// placeSubviews treats the talk button as the sign that the other subviews exist, so it has to
// stay the last one created.
NoxChatBox::NoxChatBox(const QRectF& frame) : View(frame) {
  const auto info = OvraKitCustomInfo::shareCustomInfo();
  setBackgroundColor(barBackground());
  barFunctionView();
  topLine();
  // Copied once, so that later layouts agree with whether the button was created here, even if the
  // shared setting changes.
  hasVoiceButton_ = info->ChatBox_voiceButton_enable;
  if (hasVoiceButton_) voiceButton();
  textView();
  if (!info->ChatBox_textview_placeholder.empty()) {
    placeholderLable();
    placeholderInside_ = true;
  }
  faceButton();
  moreButton();
  talkButton();
  status_ = NoxChatBoxStatusKeyboard;
  // A mention is an "@", at least one name character and a closing U+2005 space. "@Anna" typed by
  // hand is plain text, while "@Anna" followed by U+2005 is a mention of 6 UTF-16 units. If the
  // pattern fails to compile, mentionRegex_ stays unset and getMatchs finds nothing.
  auto re =
      platform::Regex::make("@[\\u4e00-\\u9fa5\\w\\-\\_]+\u2005", platform::kRegexCaseInsensitive);
  if (re.ok()) mentionRegex_ = std::move(*re);
  configurationBarViewDataSrouce();
}

// The text view is a subview and outlives this body, so its two delegate pointers are cleared
// first; otherwise it could call into a bar that is already partly destroyed.
NoxChatBox::~NoxChatBox() {
  observers_.clear();
  if (textView_) {
    textView_->setDelegate(static_cast<platform::TextViewDelegate*>(nullptr));
    setSw_emoticonDelegate(*textView_, nullptr);
  }
}

// --- Subviews ---------------------------------------------------------------------------------

platform::Button* NoxChatBox::makeButton(const QString& imageName, void (NoxChatBox::*action)()) {
  // Capturing this is enough here because the button belongs to this bar. The identifier is built
  // from the first picture's name, "chatBox_voice" giving "chatBox.chatBox_voice", and
  // setButtonImage leaves it alone when the picture changes.
  auto button = std::make_unique<platform::Button>();
  button->setImage(platform::Image::named(bundleImage(imageName)));
  button->addTarget(platform::kControlEventTouchUpInside,
                    [this, action](platform::Control&) { (this->*action)(); });
  button->setAccessibilityIdentifier("chatBox." + imageName.toStdString());
  return addSubview(std::move(button));
}

// Accepts null because the voice button does not exist when the setting turns it off, yet the
// state switches still ask for its picture.
void NoxChatBox::setButtonImage(platform::Button* button, const QString& name) {
  if (button) button->setImage(platform::Image::named(bundleImage(name)));
}

platform::Button* NoxChatBox::wordsButton() {
  if (wordsButton_) return wordsButton_;
  // Made on demand but never shown in the bar.
  detachedWordsButton_ = std::make_unique<platform::Button>();
  detachedWordsButton_->setImage(platform::Image::named(bundleImage("CommonWords")));
  detachedWordsButton_->addTarget(platform::kControlEventTouchUpInside,
                                  [this](platform::Control&) { wordsButtonDown(); });
  // detachedWordsButton_ owns the button, as no superview does; wordsButton_ is the plain pointer
  // that marks it as made.
  wordsButton_ = detachedWordsButton_.get();
  return wordsButton_;
}

platform::Button* NoxChatBox::voiceButton() {
  if (!voiceButton_) voiceButton_ = makeButton("chatBox_voice", &NoxChatBox::voiceButtonDown);
  return voiceButton_;
}

platform::Button* NoxChatBox::faceButton() {
  if (!faceButton_) faceButton_ = makeButton("chatBox_emotion", &NoxChatBox::faceButtonDown);
  return faceButton_;
}

platform::Button* NoxChatBox::moreButton() {
  if (!moreButton_) moreButton_ = makeButton("chatBox_extendBoard", &NoxChatBox::moreButtonDown);
  return moreButton_;
}

platform::TextView* NoxChatBox::textView() {
  if (textView_) return textView_;
  auto text = std::make_unique<platform::TextView>();
  text->setFont(platform::FontAliases::shared().font("PingFangSC-Regular", 16));
  text->setTextColor(QColor(38, 38, 38));
  // A typed emoji beside emoji pictures from the board looks like one of them.
  text->setFitsFontEmoji(true);
  text->setBackgroundColor(Qt::white);
  text->setCornerRadius(8);
  text->setClipsToBounds(true);
  text->setScrollsToTop(false);
  text->setReturnKeyType(platform::ReturnKeyType::Send);
  // The text keeps 5 points of line padding on either side.
  text->setTextContainerInset(platform::EdgeInsets{8, 5, 8, 5});
  text->setDelegate(static_cast<platform::TextViewDelegate*>(this));
  text->setAccessibilityIdentifier("chatBox.textView");
  textView_ = addSubview(std::move(text));
  // The emoticon delegate is attached to the finished view and is separate from the text view
  // delegate set above; the destructor has to detach both.
  setSw_emoticonDelegate(*textView_, this);
  // Every change, also those that ask no delegate (a send's clear, a draft put back), shows or
  // hides the placeholder at once, not with the next key.
  QObject::connect(textView_, &platform::TextView::textChanged, this,
                   [this] { showPlaceholderWhileEmpty(); });
  return textView_;
}

void NoxChatBox::showPlaceholderWhileEmpty() {
  // A composition takes the placeholder's place before it becomes text.
  if (placeholderLable_)
    placeholderLable_->setHidden(textView_->length() > 0 || !textView_->markedText().isEmpty());
}

platform::Button* NoxChatBox::talkButton() {
  if (talkButton_) return talkButton_;
  const auto info = OvraKitCustomInfo::shareCustomInfo();
  auto talk = std::make_unique<platform::Button>();
  // The titles read "hold to talk" and "release to end"; the control state swaps them while the
  // finger is down, so no handler changes the text.
  talk->setTitle(QStringLiteral("按住 说话"), platform::kControlStateNormal);
  talk->setTitle(QStringLiteral("松开 结束"), platform::kControlStateHighlighted);
  talk->setTitleColor(info->VoiceButton_textColor.value_or(QColor(Qt::black)),
                      platform::kControlStateNormal);
  talk->setBackgroundImage(
      kit::imageext::ruv_imageWithColor(info->VoiceButton_highlight_textColor.value_or(QColor())),
      platform::kControlStateHighlighted);
  talk->setTitleFont(platform::FontAliases::shared().boldSystemFont(16));
  talk->setCornerRadius(4);
  talk->setClipsToBounds(true);
  talk->setBorderWidth(0.5);
  talk->setBorderColor(topLine()->backgroundColor());
  // Starts hidden because the bar opens in keyboard state. The talk button and the text view share
  // the same place, and the state switches keep one of them hidden.
  talk->setHidden(true);
  talk->setAccessibilityIdentifier("chatBox.talkButton");
  // These six events cover a touch from press to release or loss. Each press should end in one
  // stop or cancel report, with the drags in between telling the delegate whether the finger is
  // still on the button.
  talk->addTarget(platform::kControlEventTouchDown,
                  [this](platform::Control&) { talkButtonDown(); });
  talk->addTarget(platform::kControlEventTouchUpInside,
                  [this](platform::Control&) { talkButtonUpInside(); });
  talk->addTarget(platform::kControlEventTouchUpOutside,
                  [this](platform::Control&) { talkButtonUpOutside(); });
  talk->addTarget(platform::kControlEventTouchCancel,
                  [this](platform::Control&) { talkButtonTouchCancel(); });
  talk->addTarget(platform::kControlEventTouchDragOutside,
                  [this](platform::Control&) { talkButtonDragOutside(); });
  talk->addTarget(platform::kControlEventTouchDragInside,
                  [this](platform::Control&) { talkButtonDragInside(); });
  talkButton_ = addSubview(std::move(talk));
  return talkButton_;
}

platform::Label* NoxChatBox::placeholderLable() {
  if (placeholderLable_) return placeholderLable_;
  // x = 10 lines the label up with typed text: 5 points of container inset plus 5 of line padding.
  // The 5000-point width keeps a long placeholder on one line, to be clipped by the text view.
  auto label = std::make_unique<platform::Label>(QRectF(10, 0, 5000, 35));
  label->setUserInteractionEnabled(false);
  label->setText(
      QString::fromStdString(OvraKitCustomInfo::shareCustomInfo()->ChatBox_textview_placeholder));
  label->setFont(platform::FontAliases::shared().systemFont(15));
  label->setTextColor(QColor(128, 128, 128));
  label->setBackgroundColor(Qt::transparent);
  placeholderLable_ = textView()->addSubview(std::move(label));
  return placeholderLable_;
}

platform::View* NoxChatBox::topLine() {
  if (topLine_) return topLine_;
  auto line = std::make_unique<platform::View>();
  line->setBackgroundColor(
      OvraKitCustomInfo::shareCustomInfo()->ChatBox_lineColor.value_or(QColor(221, 221, 221)));
  topLine_ = addSubview(std::move(line));
  return topLine_;
}

NoxChatBarFunctionView* NoxChatBox::barFunctionView() {
  if (barFunctionView_) return barFunctionView_;
  auto row = std::make_unique<NoxChatBarFunctionView>();
  // Makes the bar the receiver of taps on the row; NoxChatBarFunctionViewDidSelect passes them on
  // to the bar delegate.
  row->setDelegate(static_cast<NoxChatBarFunctionViewDelegate*>(this));
  barFunctionView_ = addSubview(std::move(row));
  return barFunctionView_;
}

void NoxChatBox::layoutSubviews() {
  View::layoutSubviews();
  placeSubviews();
}

void NoxChatBox::boundsSizeDidChange(const QSizeF& oldSize) {
  View::boundsSizeDidChange(oldSize);
  placeSubviews();
}

// Repeats the horizontal arithmetic of placeSubviews, so change both together. At width 375 the
// face button starts at 299; the field is then 279 wide without the voice button and 240 with it.
// Before the first layout the width can be 0, which would give a negative result, hence the lower
// bound.
double NoxChatBox::fieldWidth() const {
  const double left = hasVoiceButton_ ? 11 + kButtonSide + 10 : 10;
  const double faceX = bounds().width() - 10 - kButtonSide - 10 - kButtonSide;
  return std::max(0.0, faceX - 10 - left);
}

void NoxChatBox::placeSubviews() {
  // A layout that arrives while the constructor is still adding subviews would meet null pointers
  // below.
  if (!textView_ || !talkButton_) return;
  const double w = bounds().width();
  const double h = bounds().height();
  topLine_->setFrame(QRectF(0, 0, w, 1));
  barFunctionView_->setFrame(QRectF(0, 1, w, rowHeight_));
  // Vertical positions count from the bottom, so buttons and field stay put relative to that edge
  // while the bar grows. At height 56 the buttons sit at y = 14 and a 40-point field at y = 8.
  const double buttonY = h - kButtonBottom - kButtonSide;
  double left = 10;
  if (hasVoiceButton_) {
    voiceButton_->setFrame(QRectF(11, buttonY, kButtonSide, kButtonSide));
    left = 11 + kButtonSide + 10;
  }
  const double moreX = w - 10 - kButtonSide;
  moreButton_->setFrame(QRectF(moreX, buttonY, kButtonSide, kButtonSide));
  const double faceX = moreX - 10 - kButtonSide;
  faceButton_->setFrame(QRectF(faceX, buttonY, kButtonSide, kButtonSide));
  const double fieldW = fieldWidth();
  // The talk button keeps the one-line height even when the hidden text has grown the field, while
  // the text view takes textHeight_.
  talkButton_->setFrame(QRectF(left, h - kFieldBottom - kFieldHeight, fieldW, kFieldHeight));
  textView_->setFrame(QRectF(left, h - kFieldBottom - textHeight_, fieldW, textHeight_));
}

// --- States -----------------------------------------------------------------------------------

void NoxChatBox::report(NoxChatBoxStatus old) {
  // The new state is read from status_, so callers must have set it before reporting.
  if (delegate_) delegate_->chatBoxChangeStatusForm(*this, old, status_);
}

// Returns to typing from whichever state the bar is in. In keyboard state nothing changes, but the
// delegate still gets a report with equal old and new states.
void NoxChatBox::switchTextEditing() {
  const NoxChatBoxStatus old = status_;
  if (old == NoxChatBoxStatusMore) {
    // Set before focus is taken: becoming first responder asks textViewShouldBeginEditing, which
    // would still see the open board and send a report of its own besides the one below.
    status_ = NoxChatBoxStatusKeyboard;
    textView()->becomeFirstResponder();
  } else if (old == NoxChatBoxStatusFace) {
    status_ = NoxChatBoxStatusKeyboard;
    setButtonImage(faceButton_, "chatBox_emotion");
    textView()->becomeFirstResponder();
  } else if (old == NoxChatBoxStatusVoice) {
    status_ = NoxChatBoxStatusKeyboard;
    talkButton_->setHidden(true);
    textView_->setHidden(false);
    textView_->becomeFirstResponder();
    setButtonImage(voiceButton_, "chatBox_voice");
  }
  report(old);
}

// Drops focus and puts the face and more pictures back, but leaves status_ as it is and reports
// nothing. A caller that wants another state sets it itself.
bool NoxChatBox::resignFirstResponder() {
  textView()->resignFirstResponder();
  setButtonImage(moreButton_, "chatBox_extendBoard");
  setButtonImage(faceButton_, "chatBox_emotion");
  return View::resignFirstResponder();
}

void NoxChatBox::voiceButtonDown() {
  const NoxChatBoxStatus old = status_;
  if (old != NoxChatBoxStatusVoice) {
    status_ = NoxChatBoxStatusVoice;
    // The field gives up focus before it is hidden, so that the keyboard does not stay up for a
    // view nobody sees.
    textView_->resignFirstResponder();
    textView_->setHidden(true);
    talkButton_->setHidden(false);
    setButtonImage(faceButton_, "chatBox_emotion");
    setButtonImage(voiceButton_, "chatBox_keyboard");
    // The controller's keyboard handling rewrites 3 while the keyboard goes down.
    if (old == NoxChatBoxStatusKeyboard && status_ == NoxChatBoxStatusKeyboard) {
      status_ = NoxChatBoxStatusVoice;
    }
    report(old);
    return;
  }
  // Second press, from voice back to typing. The field is shown again before it asks for focus.
  status_ = NoxChatBoxStatusKeyboard;
  talkButton_->setHidden(true);
  textView_->setHidden(false);
  textView_->becomeFirstResponder();
  setButtonImage(voiceButton_, "chatBox_voice");
  report(old);
}

// Puts the bar into typing state, builds a picker and hands it to the delegate wrapped in an
// alert. Choosing a phrase and closing the picker both end in the same dismissal, a null alert
// with the flag set to true. Without a delegate the picker is not presented.
void NoxChatBox::wordsButtonDown() {
  const NoxChatBoxStatus old = status_;
  status_ = NoxChatBoxStatusKeyboard;
  talkButton()->setHidden(true);
  textView()->setHidden(false);
  setButtonImage(voiceButton(), "chatBox_voice");
  // Compared first, so opening the picker while already typing sends no state report.
  if (status_ != old) report(old);

  auto picker = std::make_unique<CommonWordsView>(QRectF(0, 0, 375, 444));
  // An unset list leaves the picker's own phrases in place; an empty but set list is still passed
  // on.
  if (commonWords) {
    picker->setupCommonWords(
        std::vector<std::optional<std::string>>(commonWords->begin(), commonWords->end()));
  }
  QPointer<NoxChatBox> self(this);
  // The alert goes once the picker's own tap has finished: dismissing it inside the tap
  // would destroy the picker under its table.
  auto dismiss = [self] {
    platform::MainQueue::current().post([self] {
      if (self && self->delegate_) self->delegate_->chatBoxChangeChatBoxAlert(*self, nullptr, true);
    });
  };
  picker->setCallbackForClosed([dismiss] {
    kitUtils::customLogWithFunction(__func__, __LINE__, "关闭");
    dismiss();
  });
  picker->setCallbackForSelected([self, dismiss](const std::string& phrase) {
    kitUtils::customLogWithFunction(__func__, __LINE__, "选择");
    if (!self) return;
    self->textView()->setText(QString::fromStdString(phrase));
    // Called directly so that the height, the hint text and the delegate follow the phrase just
    // set.
    self->textViewDidChange(*self->textView());
    dismiss();
  });
  auto alert = std::make_shared<CommonWordsAlertController>(std::move(picker));
  if (delegate_) delegate_->chatBoxChangeChatBoxAlert(*this, alert, false);
}

void NoxChatBox::faceButtonDown() {
  const NoxChatBoxStatus old = status_;
  if (old == NoxChatBoxStatusFace) {
    status_ = NoxChatBoxStatusKeyboard;
    setButtonImage(faceButton_, "chatBox_emotion");
    // status_ is already Keyboard at this point, so textViewShouldBeginEditing does not report and
    // the delegate hears of the switch once, from the end of this method.
    textView_->becomeFirstResponder();
  } else {
    talkButton_->setHidden(true);
    textView_->setHidden(false);
    setButtonImage(voiceButton_, "chatBox_voice");
    status_ = NoxChatBoxStatusFace;
    setButtonImage(faceButton_, "chatBox_keyboard");
    if (old == NoxChatBoxStatusKeyboard) {
      textView_->resignFirstResponder();
      // Set again because giving up focus runs the keyboard handling, which may have put Keyboard
      // back; without this the report would name the wrong state.
      status_ = NoxChatBoxStatusFace;
    }
  }
  report(old);
}

// Works like the face button, except that the more button keeps its picture; leaving the face
// board therefore has to restore the face picture here.
void NoxChatBox::moreButtonDown() {
  const NoxChatBoxStatus old = status_;
  if (old == NoxChatBoxStatusMore) {
    status_ = NoxChatBoxStatusKeyboard;
    textView_->becomeFirstResponder();
  } else {
    talkButton_->setHidden(true);
    textView_->setHidden(false);
    setButtonImage(voiceButton_, "chatBox_voice");
    status_ = NoxChatBoxStatusMore;
    if (old == NoxChatBoxStatusKeyboard) {
      textView_->resignFirstResponder();
      status_ = NoxChatBoxStatusMore;
    }
    if (old == NoxChatBoxStatusFace) setButtonImage(faceButton_, "chatBox_emotion");
  }
  report(old);
}

// --- Hold to talk -----------------------------------------------------------------------------

void NoxChatBox::talkButtonDown() {
  // Starts a fresh press: a leftover timer would stop the new recording early, and a flag left
  // from the last limit would swallow this release.
  destroyTimer();
  touchEndedByLimit_ = false;
  QPointer<NoxChatBox> self(this);
  // Fires after 60.5 seconds of holding. A release or a lost touch before that cancels it through
  // destroyTimer.
  recordVoiceTimer_ = platform::MainQueue::current().after(kRecordLimit, [self] {
    if (self) self->recordVoiceTimeOver();
  });
  if (delegate_) delegate_->chatBoxDidStartRecordingVoice(*this);
}

void NoxChatBox::talkButtonUpInside() {
  destroyTimer();
  // Reads and clears the flag in one step. With a 70-second hold, the limit reports the stop at
  // 60.5 seconds, and the release at 70 seconds finds the flag set, resets it and reports nothing,
  // so the recording is not sent twice.
  if (std::exchange(touchEndedByLimit_, false)) return;
  if (delegate_) delegate_->chatBoxDidStopRecordingVoice(*this);
}

void NoxChatBox::talkButtonUpOutside() {
  destroyTimer();
  // The limit already sent this recording; a cancel now would delete the file just sent.
  if (std::exchange(touchEndedByLimit_, false)) return;
  if (delegate_) delegate_->chatBoxDidCancelRecordingVoice(*this);
}

void NoxChatBox::talkButtonDragInside() {
  // The recording is already over, so the drag hints must not come back for the rest of this
  // touch.
  if (touchEndedByLimit_) return;
  if (delegate_) delegate_->chatBoxDidDrag(true);
}

void NoxChatBox::talkButtonDragOutside() {
  if (touchEndedByLimit_) return;
  if (delegate_) delegate_->chatBoxDidDrag(false);
}

// A lost touch never releases: without this the recording would be sent at the limit. It ends
// the recording as a release outside does.
void NoxChatBox::talkButtonTouchCancel() { talkButtonUpOutside(); }

void NoxChatBox::recordVoiceTimeOver() {
  destroyTimer();
  // Set before the delegate is called, so that touch events arriving during that call already
  // count as belonging to a finished recording.
  touchEndedByLimit_ = true;
  if (delegate_) delegate_->chatBoxDidStopRecordingVoice(*this);
}

// Harmless when no timer is running. Replacing the cancelled timer with an empty one leaves
// recordVoiceTimerActive nothing old to look at.
void NoxChatBox::destroyTimer() {
  recordVoiceTimer_.cancel();
  recordVoiceTimer_ = platform::Timer();
}

// --- Quick entries ----------------------------------------------------------------------------

void NoxChatBox::configurationBarViewDataSrouce() {
  QPointer<NoxChatBox> self(this);
  quickEntryTimer_ = platform::MainQueue::current().after(kQuickEntryDelay, [self] {
    if (!self || !self->barDataSource_) return;
    auto items = self->barDataSource_->NoxChatBoxBarDataSource();
    // An empty answer is stored too. hasQuickEntries checks for content, so extraHeight stays 0
    // and the row keeps its zero height.
    self->barDataCount_ = items;
    if (items.empty()) return;
    log(__LINE__, QStringLiteral("数据源的item数量：%1").arg(items.size()));
    // The height is set and laid out before the pills are handed over, so the row already has its
    // 37 points when it receives them.
    self->rowHeight_ = kQuickEntryHeight;
    std::vector<std::unique_ptr<NoxChatBarItemView>> pills;
    for (const auto& model : items) {
      auto pill = std::make_unique<NoxChatBarItemView>(QRectF());
      pill->setModel(model);
      pills.push_back(std::move(pill));
    }
    self->setNeedsLayout();
    self->layoutIfNeeded();
    self->barFunctionView_->addBarItemView(std::move(pills));
  });
}

void NoxChatBox::NoxChatBarFunctionViewDidSelect(int index) {
  log(__LINE__, QStringLiteral("点击了第%1个").arg(index));
  if (barDelegate_) barDelegate_->NoxChatBoxBarWithItemDidselectedIndex(index);
}

// --- Text -------------------------------------------------------------------------------------

QString NoxChatBox::transalteEmoticonAttributedString(
    const platform::AttributedString& text) const {
  // The namespace qualifier is essential: without it the name would find this member, and the call
  // would recurse without end.
  return ovra::transalteEmoticonAttributedString(text);
}

// Returns the height the text needs, up to five lines plus insets. With a line height of 22 and
// insets of 8 above and below, the cap is 5 * 22 + 16 = 126, and from there on the text scrolls
// inside the field.
double NoxChatBox::fittingTextHeight() {
  platform::TextView* tv = textView();
  // Measured at the width the layout gives it, also before the first layout pass.
  double h = tv->sizeThatFits(QSizeF(fieldWidth(), std::numeric_limits<float>::max())).height();
  // Five whole lines and the text's insets above and below them: five lines' height alone
  // showed the top line cut in half once the text scrolled.
  const double lineHeight = tv->lineHeight();
  const platform::EdgeInsets inset = tv->textContainerInset();
  const double limit = lineHeight * kLineLimit + inset.top + inset.bottom;
  if (h >= limit) {
    tv->setScrollEnabled(true);
    h = limit;
  }
  return h;
}

std::size_t NoxChatBox::longestSentText() {
  // An upper bound for buffers or checks on sent text: if the longest face name had 8 characters,
  // it would be 5000 * 8 = 40000. The minimum factor of 1 keeps the bound at 5000 when there are
  // no face names.
  return kMaxLength * std::max<std::size_t>(1, NoxFaceManager::longestFaceName());
}

void NoxChatBox::cutToLimit() {
  platform::TextView* tv = textView();
  const platform::AttributedString content = tv->attributedText();
  if (content.length() <= kMaxLength) return;
  // The attributed text is cut so pictures keep their codes; a pair is never split.
  std::size_t keep = kMaxLength;
  // If unit 4999, the last one kept, is the first half of a surrogate pair, the cut moves back to
  // 4999 units, so an emoji is dropped whole.
  if (QChar(content.string().at(static_cast<qsizetype>(keep - 1))).isHighSurrogate()) --keep;
  tv->setAttributedText(content.substring({0, keep}));
  // Replacing the text can move the caret, so it is put at the end of what is left.
  tv->setSelectedRange({keep, 0});
}

void NoxChatBox::textViewDidChangeMarkedText(platform::TextView&) { showPlaceholderWhileEmpty(); }

// The central reaction to new text. Code that changes the text without going through typing, such
// as deleteMention and the phrase picker, calls it by hand.
void NoxChatBox::textViewDidChange(platform::TextView& tv) {
  if (tv.length() > 0) {
    if (placeholderLable_) placeholderLable_->setHidden(true);
    placeholderInside_ = false;
    nowInputText_ = transalteEmoticonAttributedString(tv.attributedText());
  } else {
    nowInputText_.clear();
    if (placeholderLable_) placeholderLable_->setHidden(!tv.markedText().isEmpty());
    placeholderInside_ = placeholderLable_ != nullptr;
  }
  // In the background, or after removeNotification, text changes must not start hints again once
  // the end hint has been scheduled.
  if (!bExitOrBackground_) scheduleInputHint();
  const double extra = extraHeight();
  log(__LINE__, QStringLiteral("字符串的至：%1    attributedText : %2")
                    .arg(tv.text())
                    .arg(QFontMetricsF(tv.font()).lineSpacing(), 0, 'f', 6));
  const double h = fittingTextHeight();
  cutToLimit();
  textHeight_ = h;
  setNeedsLayout();
  layoutIfNeeded();
  if (delegate_)
    delegate_->chatBoxChangeChatBoxTextViewHeight(*this, extra + h + kBarHeight - kTextViewHeight);
}

// Keeps the caret out of mentions, which behave as single units. For a mention at 3 with length 6,
// positions 4 to 8 lie inside: a step right from 3 lands on 4 and jumps to 9, a step left from 9
// lands on 8 and jumps to 3. Both targets fall outside the tested range, so moving the caret does
// not trigger another jump.
void NoxChatBox::textViewDidChangeSelection(platform::TextView& tv) {
  const platform::TextRange selection = tv.selectedRange();
  if (selection.length != 0) return;
  const std::size_t caret = selection.location;
  for (const platform::TextRange& m : getMatchs()) {
    if (m.location + 1 <= caret && caret <= m.location + m.length - 1) {
      tv.setSelectedRange({caret == m.location + 1 ? m.end() : m.location, 0});
      return;
    }
  }
}

// Removes a whole mention when a deletion starts inside it. With the mention at 3 and length 6,
// backspace from 9 deletes at 8, which lies within 4 to 8, so all 6 units go and the caret lands
// on 3. Returns false when no mention is hit, leaving the deletion to the text view.
bool NoxChatBox::deleteMention(platform::TextView& tv, platform::TextRange range) {
  for (const platform::TextRange& m : getMatchs()) {
    if (m.location + 1 <= range.location && range.location <= m.location + m.length - 1) {
      const QString mention =
          tv.text().mid(static_cast<qsizetype>(m.location), static_cast<qsizetype>(m.length));
      // The delegate hears of it before the text changes, so the range still matches what the
      // field holds.
      if (delegate_) delegate_->chatBoxDeleteATSymbol(*this, mention, m);
      tv.replaceProgrammatically(m, platform::AttributedString());
      tv.setSelectedRange({m.location, 0});
      textViewDidChange(tv);
      return true;
    }
  }
  return false;
}

void NoxChatBox::returnKeySend(platform::TextView& tv) {
  if (!tv.attributedText().isEmpty() && delegate_) {
    delegate_->chatBoxSendTextMessage(*this,
                                      transalteEmoticonAttributedString(tv.attributedText()));
  }
  // The box shrinks to one line before the bar's height is reported: the layout tells a raised
  // keyboard from a resting bar by comparing the report with the box's height.
  textHeight_ = kTextViewHeight;
  // Sets the frame to the resting height whatever the text measures, which is why it can run
  // before the text is cleared.
  resumeTextHeight(true);
  if (delegate_) delegate_->chatBoxChangeChatBoxHeight(*this, kBarHeight);
  tv.setText(QString());
}

// Decides by the exact replacement: a lone "@" is announced and still inserted, an empty one is a
// deletion, a lone line break sends. Pasted text that merely contains a line break or "@" goes in
// unchanged.
bool NoxChatBox::shouldChangeTextInRange(platform::TextView& tv, platform::TextRange range,
                                         const QString& replacement) {
  if (replacement == QStringLiteral("@")) {
    if (delegate_) delegate_->chatBoxInputATSymbol(*this, replacement, range);
    return true;
  }
  if (replacement.isEmpty()) {
    // Deleting a selection is left to the text view; the mention rule applies to a deletion from a
    // bare caret.
    if (tv.selectedRange().length != 0) return true;
    return !deleteMention(tv, range);
  }
  if (replacement == QStringLiteral("\n")) {
    returnKeySend(tv);
    return false;
  }
  return true;
}

bool NoxChatBox::sw_emotionTextViewShouldChangeToAttributedText(platform::TextView&,
                                                                const platform::AttributedString&) {
  return true;
}

bool NoxChatBox::textViewShouldBeginEditing(platform::TextView&) {
  const NoxChatBoxStatus old = status_;
  // Changed before the report below, which reads status_.
  status_ = NoxChatBoxStatusKeyboard;
  // Focus taken in the box itself (a click, a tap on the field) closes an open board as the
  // keyboard's buttons do.
  if (old == NoxChatBoxStatusMore || old == NoxChatBoxStatusFace) {
    setButtonImage(faceButton_, "chatBox_emotion");
    report(old);
  }
  return true;
}

void NoxChatBox::textViewDidBeginEditing(platform::TextView&) {
  status_ = NoxChatBoxStatusKeyboard;
}

// Fits the bar's own frame to the text, or to one line when reset is true. Unlike
// textViewDidChange it resizes the bar directly and does not ask the delegate.
void NoxChatBox::resumeTextHeight(bool reset) {
  double h = fittingTextHeight();
  cutToLimit();
  if (reset) h = kTextViewHeight;
  setBackgroundColor(barBackground());
  QRectF f = frame();
  f.setHeight(extraHeight() + h + kBarHeight - kTextViewHeight);
  // A height change already runs placeSubviews through boundsSizeDidChange, still with the former
  // textHeight_; the layout after the new value is stored puts the field right.
  setFrame(f);
  textHeight_ = h;
  setNeedsLayout();
  layoutIfNeeded();
}

// Searches the attributed text's string, so the ranges count UTF-16 units just as the text view's
// selection does. They go stale with the next edit, so callers fetch them anew.
std::vector<platform::TextRange> NoxChatBox::getMatchs() {
  std::vector<platform::TextRange> out;
  if (!mentionRegex_) return out;
  const QString text = textView()->attributedText().string();
  const std::u16string utf16(reinterpret_cast<const char16_t*>(text.utf16()),
                             static_cast<std::size_t>(text.size()));
  for (const platform::RegexMatch& m : mentionRegex_->matches(std::u16string_view(utf16))) {
    out.push_back(m.range());
  }
  return out;
}

// --- Emoji board and presence -----------------------------------------------------------------

void NoxChatBox::addNotification() {
  kitUtils::customLogWithFunction(__func__, __LINE__, "addNotification NSNotificationCenter");
  bExitOrBackground_ = false;
  // Dropping the old tokens first makes a repeated call harmless; otherwise one tap on the board
  // would be handled twice.
  observers_.clear();
  auto& nc = platform::NotificationCenter::defaultCenter();
  QPointer<NoxChatBox> self(this);
  // The helper itself captures by reference and is used within this method alone, but the stored
  // observer copies self and the handler, as it runs long after this call returns.
  auto on = [&](std::string_view name, auto handler) {
    observers_.push_back(nc.observe(name, [self, handler](const platform::Notification& n) {
      if (self) handler(*self, n);
    }));
  };
  on(HuvEmotionDidSelectNotification,
     [](NoxChatBox& b, const platform::Notification& n) { b.emotionDidSelected(n); });
  on(HuvEmotionDidDeleteNotification,
     [](NoxChatBox& b, const platform::Notification&) { b.deleteBtnClicked(); });
  on(HuvEmotionDidSendNotification,
     [](NoxChatBox& b, const platform::Notification&) { b.sendMessage(); });
  on(platform::kUIApplicationDidBecomeActiveNotification,
     [](NoxChatBox& b, const platform::Notification&) { b.willEnterBecomeActive(); });
  on(platform::kUIApplicationDidEnterBackgroundNotification,
     [](NoxChatBox& b, const platform::Notification&) { b.willEnterBackground(); });
}

// Stops hints before announcing the end: the flag blocks new ones, the cancel drops a pending one,
// and the end hint then goes out 500 ms later.
void NoxChatBox::removeNotification() {
  kitUtils::customLogWithFunction(__func__, __LINE__, "removeObserver NSNotificationCenter");
  bExitOrBackground_ = true;
  nowInputText_.clear();
  hintTimer_.cancel();
  scheduleEndHint();
  observers_.clear();
}

// A missing key or a value of another type is ignored. An emotion with a code goes in as emoji
// text, a named gif is sent at once without touching the draft, and another named one is inserted
// as a picture.
void NoxChatBox::emotionDidSelected(const platform::Notification& notification) {
  const auto it = notification.userInfo.find(std::string(HuvSelectEmotionKey));
  if (it == notification.userInfo.end()) return;
  const YodEmotion* emotion = it->second.get<YodEmotion>();
  if (!emotion) return;
  platform::TextView* tv = textView();
  if (!emotion->code.empty()) {
    log(__LINE__, QStringLiteral("emotion.code"));
    tv->insertText(QString::fromStdString(kit::stringext::emoji(emotion->code)));
    tv->scrollRangeToVisible({tv->length(), 0});
  } else if (!emotion->face_name.empty()) {
    if (emotion->type == "gif") {
      log(__LINE__, QStringLiteral("kGIFTimageType"));
      if (delegate_) {
        delegate_->chatBoxSendGifImageMessage(*this, QString::fromStdString(emotion->face_name));
      }
    } else {
      log(__LINE__, QStringLiteral("sw_insertEmoticon"));
      sw_insertEmoticon(*tv, *emotion);
    }
  }
  tv->scrollRangeToVisible(tv->selectedRange());
}

void NoxChatBox::deleteBtnClicked() { textView()->deleteBackward(); }

// The board's counterpart to the return key. An empty field sends nothing, but the bar still goes
// back to its resting height.
void NoxChatBox::sendMessage() {
  platform::TextView* tv = textView();
  if (tv->length() > 0 && delegate_) {
    delegate_->chatBoxSendTextMessage(*this,
                                      transalteEmoticonAttributedString(tv->attributedText()));
  }
  textHeight_ = kTextViewHeight;
  resumeTextHeight(true);
  tv->setText(QString());
  if (delegate_) delegate_->chatBoxChangeChatBoxHeight(*this, kBarHeight);
}

void NoxChatBox::willEnterBecomeActive() {
  log(__LINE__, QStringLiteral("进入前台"));
  // Lets later text changes schedule hints again; nothing is sent on return itself.
  bExitOrBackground_ = false;
}

void NoxChatBox::willEnterBackground() {
  log(__LINE__, QStringLiteral("进入后台"));
  bExitOrBackground_ = true;
  nowInputText_.clear();
  hintTimer_.cancel();
  scheduleEndHint();
}

// Restarts the wait at each change, so a burst gives one hint: changes at 0, 200 and 400 ms send a
// single one at 900 ms, with the text as it stands then.
void NoxChatBox::scheduleInputHint() {
  hintTimer_.cancel();
  QPointer<NoxChatBox> self(this);
  hintTimer_ = platform::MainQueue::current().after(kHintDelay, [self] {
    if (self) self->sendInputHintEvent();
  });
}

// No timer handle is kept, so coming back to the foreground within the delay does not withdraw the
// end hint.
void NoxChatBox::scheduleEndHint() {
  // Goes out even when the bar is gone by then.
  platform::MainQueue::current().postAfter(kHintDelay, [] { sendInputHintEndEvent(); });
}

void NoxChatBox::sendInputHintEvent() { sendHint(nowInputText_.toStdString()); }

void NoxChatBox::sendInputHintEndEvent() { sendHint(std::string()); }

// Shared by the whole process: a new sender replaces the former one for every bar.
void NoxChatBox::setInputHintSender(HintSender sender) { serviceHintSender() = std::move(sender); }

void NoxChatBox::setInputHintSenderForTesting(HintSender sender) {
  hintSender() = std::move(sender);
}

// The qualifier selects the free function; unqualified, the name would find this member, which
// takes no argument.
void NoxChatBox::disableDragInteraction() { ovra::disableDragInteraction(*textView()); }

}  // namespace ovra
