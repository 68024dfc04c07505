// The input bar at the bottom of the chat screen: voice toggle, growing text view with emoji
// pictures, emoji and more toggles, the hold-to-talk button and the quick-entry row above
// them. It switches only its own subviews and first responder and tells its delegate (the
// input-area controller) everything else: state switches, texts to send, heights, mentions,
// typing hints go to the service itself. Owned by the controller's view; main queue only.
//
//   auto* bar = view->addSubview(std::make_unique<NoxChatBox>(QRectF(0, 0, 375, 56)));
//   bar->setDelegate(controller);  bar->setBarDataSource(controller);
//   bar->addNotification();        // while the chat screen is on screen
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OvraClientKit/Chat/Model/NoxChatBarItemModel.h"
#include "OvraClientKit/Chat/Tool/SWEmotion/SWEmotionTextViewDelegate.h"
#include "OvraClientKit/Chat/View/chatBox/NoxChatBarFunctionView.h"
#include "OvraClientKit/Chat/View/chatBox/NoxChatBoxStatus.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Regex.h"
#include "platform/ui/DelegatePointer.h"
#include "platform/ui/TextViewDelegate.h"
#include "platform/ui/View.h"

namespace ovra::platform {
class AttributedString;
class Button;
class Label;
class TextView;
}  // namespace ovra::platform

namespace ovra {

class NoxChatBoxBarViewDataSource;
class NoxChatBoxBarViewDelegate;
class NoxChatBoxDelegate;

class NoxChatBox : public platform::View,
                   public platform::TextViewDelegate,
                   public SWEmotionTextViewDelegate,
                   public NoxChatBarFunctionViewDelegate {
 public:
  static constexpr double kBarHeight = 56;
  static constexpr double kTextViewHeight = 40;
  static constexpr double kQuickEntryHeight = 37;
  static constexpr int kLineLimit = 5;
  static constexpr std::size_t kMaxLength = 5000;
  // Characters of the longest text the box can send: each of its kMaxLength units is a
  // character, half of one, or a picture sent as its code (NoxFaceManager::longestFaceName).
  static std::size_t longestSentText();
  static constexpr platform::Duration kHintDelay = std::chrono::milliseconds(500);
  static constexpr platform::Duration kQuickEntryDelay = std::chrono::milliseconds(300);
  static constexpr platform::Duration kRecordLimit = std::chrono::milliseconds(60500);

  explicit NoxChatBox(const QRectF& frame = QRectF());
  ~NoxChatBox() override;

  NoxChatBoxStatus status() const { return status_; }
  void setStatus(NoxChatBoxStatus status) { status_ = status; }

  void setDelegate(NoxChatBoxDelegate* delegate) { delegate_ = delegate; }
  NoxChatBoxDelegate* delegate() const { return delegate_; }
  void setBarDelegate(NoxChatBoxBarViewDelegate* delegate) { barDelegate_ = delegate; }
  void setBarDataSource(NoxChatBoxBarViewDataSource* dataSource) { barDataSource_ = dataSource; }
  // The phrases of the phrase picker; unset: its built-in ones.
  std::optional<std::vector<std::string>> commonWords;

  platform::TextView* textView();
  platform::View* topLine();
  platform::Button* wordsButton();
  platform::Button* voiceButton();
  platform::Button* faceButton();
  platform::Button* moreButton();
  platform::Button* talkButton();
  platform::Label* placeholderLable();
  NoxChatBarFunctionView* barFunctionView();
  // Loaded quick-entry items; nullopt until a non-empty answer came.
  const std::optional<std::vector<NoxChatBarItemModel>>& barDataCount() const {
    return barDataCount_;
  }
  bool hasQuickEntries() const { return barDataCount_ && !barDataCount_->empty(); }
  const QString& nowInputText() const { return nowInputText_; }
  bool bExitOrBackground() const { return bExitOrBackground_; }
  bool recordVoiceTimerActive() const { return recordVoiceTimer_.isActive(); }

  // --- States -------------------------------------------------------------------------------
  void switchTextEditing();
  bool resignFirstResponder() override;
  void voiceButtonDown();
  void faceButtonDown();
  void moreButtonDown();
  // Opens the phrase picker (through the delegate's alert); a chosen phrase replaces the text.
  void wordsButtonDown();

  // --- Hold to talk -------------------------------------------------------------------------
  void talkButtonDown();
  void talkButtonUpInside();
  void talkButtonUpOutside();
  void talkButtonDragInside();
  void talkButtonDragOutside();
  void talkButtonTouchCancel();
  void recordVoiceTimeOver();
  void destroyTimer();

  // --- Quick entries ------------------------------------------------------------------------
  void configurationBarViewDataSrouce();
  void NoxChatBarFunctionViewDidSelect(int index) override;

  // --- Text ---------------------------------------------------------------------------------
  QString transalteEmoticonAttributedString(const platform::AttributedString& text) const;
  void resumeTextHeight(bool reset);
  // Mentions in the text view's text, in text order (UTF-16 ranges).
  std::vector<platform::TextRange> getMatchs();
  void addNotification();
  void removeNotification();
  void emotionDidSelected(const platform::Notification& notification);
  void deleteBtnClicked();
  void sendMessage();
  void willEnterBecomeActive();
  void willEnterBackground();
  void sendInputHintEvent();
  static void sendInputHintEndEvent();
  // Where typing hints go: the bar never reaches the service itself; the screen that owns it
  // installs the sender (one for the process, so an end hint still goes once the bar is gone).
  using HintSender = std::function<void(const std::string& text)>;
  static void setInputHintSender(HintSender sender);
  // Tests: where typing hints go instead (empty function: the installed sender).
  static void setInputHintSenderForTesting(HintSender sender);
  void disableDragInteraction();

  // --- Text view delegate -------------------------------------------------------------------
  bool textViewShouldBeginEditing(platform::TextView& textView) override;
  void textViewDidBeginEditing(platform::TextView& textView) override;
  void textViewDidChange(platform::TextView& textView) override;
  void textViewDidChangeMarkedText(platform::TextView& textView) override;
  void textViewDidChangeSelection(platform::TextView& textView) override;
  bool shouldChangeTextInRange(platform::TextView& textView, platform::TextRange range,
                               const QString& replacement) override;
  bool sw_emotionTextViewShouldChangeToAttributedText(
      platform::TextView& textView, const platform::AttributedString& proposed) override;

  // Height the text view takes at rest or as grown by its text.
  double textViewHeightConstraint() const { return textHeight_; }
  void layoutSubviews() override;

 protected:
  // The subviews hang from the bottom edge: they follow every height change at once.
  void boundsSizeDidChange(const QSizeF& oldSize) override;

 private:
  void placeSubviews();
  double fieldWidth() const;
  platform::Button* makeButton(const QString& imageName, void (NoxChatBox::*action)());
  void setButtonImage(platform::Button* button, const QString& name);
  void report(NoxChatBoxStatus old);
  double extraHeight() const { return hasQuickEntries() ? kQuickEntryHeight : 0; }
  // Fitting height of the text view's text, capped at five lines (scrolling on at the cap).
  double fittingTextHeight();
  void cutToLimit();
  // The placeholder shows exactly while the text view holds no text and no composition.
  void showPlaceholderWhileEmpty();
  void scheduleInputHint();
  void scheduleEndHint();
  bool deleteMention(platform::TextView& textView, platform::TextRange range);
  void returnKeySend(platform::TextView& textView);

  NoxChatBoxStatus status_ = NoxChatBoxStatusKeyboard;
  NoxChatBoxDelegate* delegate_ = nullptr;
  NoxChatBoxBarViewDelegate* barDelegate_ = nullptr;
  NoxChatBoxBarViewDataSource* barDataSource_ = nullptr;
  platform::TextView* textView_ = nullptr;
  platform::View* topLine_ = nullptr;
  platform::Button* wordsButton_ = nullptr;
  platform::Button* voiceButton_ = nullptr;
  platform::Button* faceButton_ = nullptr;
  platform::Button* moreButton_ = nullptr;
  platform::Button* talkButton_ = nullptr;
  platform::Label* placeholderLable_ = nullptr;
  NoxChatBarFunctionView* barFunctionView_ = nullptr;
  std::unique_ptr<platform::Button> detachedWordsButton_;
  std::optional<std::vector<NoxChatBarItemModel>> barDataCount_;
  bool hasVoiceButton_ = false;
  bool placeholderInside_ = false;
  double rowHeight_ = 0;
  double textHeight_ = kTextViewHeight;
  platform::Timer recordVoiceTimer_;
  // Set when the limit ended the recording; the rest of that touch reports nothing.
  bool touchEndedByLimit_ = false;
  QString nowInputText_;
  bool bExitOrBackground_ = false;
  platform::Timer hintTimer_;
  platform::Timer quickEntryTimer_;
  std::vector<platform::ObserverToken> observers_;
  std::optional<platform::Regex> mentionRegex_;
};

}  // namespace ovra
