/*
 * Builds the emoji board from a scrolling grid, two buttons and a top line, and passes taps on to
 * its delegate. Settings are kept as optionals until the board first enters a window, where the
 * unset ones take the shared defaults. Each layout pass then places the buttons, hands the emojis
 * and metrics to the grid and makes the board the page view's delegate. Scrolling and finished
 * emoji layouts both lead to adjustEmotionsAlpha, which relies on the button frames set by that
 * pass.
 */
#include "OvraClientKit/ThirdLibs/QEmotionBoard/QEmotionBoardView.h"

#include <algorithm>

#include "OvraClientKit/ThirdLibs/QEmotionBoard/QEmotionBoardViewDelegate.h"
#include "OvraClientKit/ThirdLibs/QEmotionBoard/UIEmotionPageView.h"
#include "OvraClientKit/ThirdLibs/QEmotionBoard/UIEmotionVerticalScrollView.h"
#include "platform/ui/Button.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScreenProfile.h"

namespace ovra {

using platform::EdgeInsets;

const QEmotionBoardDefaults& QEmotionBoardDefaults::shared() {
  // The lambda runs once and fills the object field by field before it becomes const. C++ guards
  // this initialisation, so simultaneous first calls still build a single object.
  static const QEmotionBoardDefaults defaults = [] {
    QEmotionBoardDefaults d;
    d.backgroundColor = QColor(243, 246, 249);
    d.deleteButtonImage =
        platform::Image::named(QStringLiteral("OvraClient.bundle/chatBox_delete"));
    d.paddingInPage = EdgeInsets{18, 18, 65, 18};
    d.emotionSize = QSizeF(34, 34);
    d.minimumEmotionHorizontalSpacing = 16;
    d.emotionVerticalSpacing = 16;
    d.sendButtonTitleAttributes.font =
        platform::FontAliases::shared().font("PingFangSC-Regular", 14);
    d.sendButtonTitleAttributes.foregroundColor = QColor(Qt::white);
    d.sendButtonBackgroundColor = QColor(67, 133, 255);
    d.sendButtonCornerRadius = 8;
    d.deleteButtonCornerRadius = 8;
    d.sendButtonMargins = EdgeInsets{0, 0, 9, 16};
    return d;
  }();
  return defaults;
}

namespace {
// Thickness of one device pixel in layout units: scale 3 gives 1/3. The floor of 1 avoids a
// division by zero and keeps the line from growing thicker than 1.
double hairline() { return 1.0 / std::max(1.0, platform::ScreenProfile::main().scale()); }
}  // namespace

QEmotionBoardView::QEmotionBoardView(const QRectF& frame) : View(frame) {
  didInitializedWithFrame();
}

QEmotionBoardView::~QEmotionBoardView() = default;

// Adds the grid before the buttons and the line that lie over it. The subview tree receives the
// objects; the members keep plain pointers to them for later use.
void QEmotionBoardView::didInitializedWithFrame() {
  scrollView_ = addSubview(std::make_unique<UIEmotionVerticalScrollView>());
  scrollView_->setDelegate(static_cast<platform::ScrollViewDelegate*>(this));

  sendButton_ = addSubview(std::make_unique<platform::Button>());
  sendButton_->setTitle(QStringLiteral("发送"), platform::kControlStateNormal);
  sendButton_->addTarget(platform::kControlEventTouchUpInside,
                         [this](platform::Button&) { didSelectSendButton(); });

  deleteButton_ = addSubview(std::make_unique<platform::Button>());
  if (deleteImage_) deleteButton_->setImage(*deleteImage_, platform::kControlStateNormal);
  deleteButton_->addTarget(platform::kControlEventTouchUpInside,
                           [this](platform::Button&) { didSelectDeleteButton(); });
  deleteButton_->setBackgroundColor(Qt::white);

  topLineView_ = addSubview(std::make_unique<View>(QRectF(0, 0, bounds().width(), hairline())));
  topLineView_->setBackgroundColor(QColor(232, 232, 232));
}

void QEmotionBoardView::setDelegate(QEmotionBoardViewDelegate* delegate) {
  delegate_.set(delegate);
}

void QEmotionBoardView::setDelegate(const std::shared_ptr<QEmotionBoardViewDelegate>& delegate) {
  delegate_.set(delegate);
}

// Only stores the list and asks for a layout; the grid receives it in layoutSubviews.
void QEmotionBoardView::setEmotions(QEmotion::List emotions) {
  emotions_ = std::move(emotions);
  setNeedsLayout();
}

void QEmotionBoardView::setSendButtonTitleAttributes(const platform::TextAttributes& attributes) {
  // The whole set is remembered, even if it holds just a colour. It then counts as set, so
  // applyDefaultsOnce will not supply the default font.
  sendTitleAttributes_ = attributes;
  if (attributes.font) sendButton_->setTitleFont(*attributes.font);
  if (attributes.foregroundColor) {
    sendButton_->setTitleColor(*attributes.foregroundColor, platform::kControlStateNormal);
  }
}

void QEmotionBoardView::setSendButtonBackgroundColor(const QColor& color) {
  sendBackground_ = color;
  sendButton_->setBackgroundColor(color);
}

void QEmotionBoardView::setSendButtonCornerRadius(double radius) {
  sendCornerRadius_ = radius;
  sendButton_->setCornerRadius(radius);
  sendButton_->setClipsToBounds(true);
}

void QEmotionBoardView::setDeleteButtonImage(const platform::Image& image) {
  deleteImage_ = image;
  deleteButton_->setImage(image, platform::kControlStateNormal);
}

void QEmotionBoardView::setDeleteButtonBackgroundColor(const QColor& color) {
  deleteButton_->setBackgroundColor(color);
}

void QEmotionBoardView::setDeleteButtonCornerRadius(double radius) {
  deleteCornerRadius_ = radius;
  deleteButton_->setCornerRadius(radius);
  deleteButton_->setClipsToBounds(true);
}

platform::ScrollView* QEmotionBoardView::scrollView() const { return scrollView_; }

void QEmotionBoardView::didMoveToWindow() {
  View::didMoveToWindow();
  // The window is null when the board is being removed, so the defaults wait for a real one.
  // Settings made between construction and that moment take precedence.
  if (window()) applyDefaultsOnce();
}

void QEmotionBoardView::applyDefaultsOnce() {
  // Later returns to a window must not run this again; the flag keeps it to the first.
  if (defaultsApplied_) return;
  defaultsApplied_ = true;
  const QEmotionBoardDefaults& d = QEmotionBoardDefaults::shared();
  // The background belongs to the base view and has no optional here, so an invalid colour stands
  // for "not set". The optionals below can tell an unset value from a chosen zero: a corner radius
  // of 0 set earlier stays 0.
  if (!backgroundColor().isValid()) setBackgroundColor(d.backgroundColor);
  if (!deleteImage_) setDeleteButtonImage(d.deleteButtonImage);
  if (!paddingInPage_) paddingInPage_ = d.paddingInPage;
  if (!emotionSize_) emotionSize_ = d.emotionSize;
  if (!minimumSpacing_) minimumSpacing_ = d.minimumEmotionHorizontalSpacing;
  if (!verticalSpacing_) verticalSpacing_ = d.emotionVerticalSpacing;
  if (!sendTitleAttributes_) setSendButtonTitleAttributes(d.sendButtonTitleAttributes);
  if (!sendBackground_) setSendButtonBackgroundColor(d.sendButtonBackgroundColor);
  if (!sendCornerRadius_) setSendButtonCornerRadius(d.sendButtonCornerRadius);
  if (!deleteCornerRadius_) setDeleteButtonCornerRadius(d.deleteButtonCornerRadius);
  if (!sendMargins_) sendMargins_ = d.sendButtonMargins;
  // Grid metrics and margins were only stored above, so a layout is needed to make them visible.
  setNeedsLayout();
}

void QEmotionBoardView::layoutSubviews() {
  View::layoutSubviews();
  const double w = frame().width();
  const double h = frame().height();
  const double bottomInset = safeAreaInsets().bottom;
  const EdgeInsets margins = sendButtonMargins();
  // Measured back from the bottom right corner. In a 375 by 258 board with right margin 16, bottom
  // margin 9 and no safe area inset, the button starts at x = 375 - 16 - 49 = 310 and y = 258 - 9
  // - 38 = 211.
  sendButton_->setFrame(QRectF(QPointF(w - margins.right - kSendButtonSize.width(),
                                       h - bottomInset - margins.bottom - kSendButtonSize.height()),
                               kSendButtonSize));
  EdgeInsets padding = paddingInPage();
  // Lets the last row scroll clear of the safe area too: padding 65 with an inset of 34 becomes
  // 99. Only the local copy grows, so repeated layouts do not add up.
  padding.bottom += bottomInset;
  scrollView_->setFrame(bounds());
  // Padding, emoji size and spacings are read afresh on each pass. Their setters merely store the
  // value, so a change made after the first appearance shows at the next layout.
  scrollView_->setEmotions(emotions_, emotionSize(), minimumEmotionHorizontalSpacing(),
                           emotionVerticalSpacing(), extension_, padding);
  scrollView_->pageView()->setDelegate(this);
  const QRectF send = sendButton_->frame();
  // Depends on the send button's new frame, so it must come after it. With send at x = 310 and no
  // offset, delete starts at 310 - 8 - 44 = 258 on the same top edge.
  deleteButton_->setFrame(
      QRectF(QPointF(send.left() - kButtonGap - deleteButtonOffset_.x() - kDeleteButtonSize.width(),
                     send.top()),
             kDeleteButtonSize));
  topLineView_->setFrame(QRectF(0, 0, bounds().width(), hairline()));
}

// Joins both button frames into one rectangle, gap included. Send at (310, 211) and delete at
// (258, 211) give x 258, y 211, width 359 - 258 = 101 and height 249 - 211 = 38.
void QEmotionBoardView::adjustEmotionsAlpha() {
  const QRectF send = sendButton_->frame();
  const QRectF del = deleteButton_->frame();
  const double x = std::min(send.left(), del.left());
  const double y = std::min(send.top(), del.top());
  const QRectF floating(x, y, send.right() - del.left(), std::max(send.bottom(), del.bottom()) - y);
  // The frames are in the board's coordinates, so the rectangle is converted to the scroll view's
  // before the grid uses it.
  scrollView_->adjustEmotionsAlphaWithFloatingRect(convertRectTo(floating, scrollView_));
}

void QEmotionBoardView::didSelectSendButton() {
  // The result of lock() is held in d for the length of the call. Without a delegate the tap is
  // dropped.
  if (auto d = delegate_.lock()) d->emotionViewDidSelectSendButton(*this);
}

void QEmotionBoardView::didSelectDeleteButton() {
  if (auto d = delegate_.lock()) d->emotionViewDidSelectDeleteButton(*this);
}

void QEmotionBoardView::scrollViewDidScroll(platform::ScrollView& scrollView) {
  // The buttons stay put while the emojis move beneath them, so the fading is worked out again on
  // each scroll step of the board's own grid.
  if (&scrollView == scrollView_) adjustEmotionsAlpha();
}

void QEmotionBoardView::emotionPageViewDidSelectEmotion(UIEmotionPageView&, const QEmotion& emotion,
                                                        int) {
  // The position reported by the page view is ignored and looked up again in emotions_. With equal
  // entries the first one wins, and the delegate gets -1 if the emoji is not in the list.
  const int index = QEmotion::indexOf(emotions_, emotion);
  if (auto d = delegate_.lock()) d->emotionViewDidSelectEmotion(*this, emotion, index);
}

// Newly placed emojis may lie under the buttons before any scrolling happens, so the fading is
// refreshed here as well.
void QEmotionBoardView::emotionPageViewDidLayoutEmotions(UIEmotionPageView&) {
  adjustEmotionsAlpha();
}

}  // namespace ovra
