/*
 * Runs a text entry overlay in which the keyboard drives the layout. Joining a superview gives the
 * field focus, and the keyboard notification that follows stores the keyboard height, rebuilds the
 * colour row and resizes the field. Typing resizes the field again, and tapping a dot recolours
 * it. Both buttons end editing, call editTextCompleted and then close the overlay, in that order.
 * Subviews belong to the view tree, so the raw pointers kept here are plain references to them.
 */
#include "OvraClientKit/Chat/Tool/QivEditImage/QivEditTextView.h"

#include <QPointer>
#include <limits>

#include "OvraClientKit/Chat/Tool/QivEditImage/QivPaddingLabel.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivSubmenuGraffitiView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/KeyboardService.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/TextView.h"

namespace ovra {
namespace {

// Dot i carries tag 10 + i, so a tap can be turned back into a palette index. colorSelectionView
// removes each direct subview tagged 10 or higher, so give no other subview such a tag.
constexpr int kColorTagBase = 10;
constexpr double kColorDot = 20;
constexpr double kFieldX = 30;
constexpr double kFieldY = 100;

// A phone with a tall screen keeps the buttons clear of the sensor housing; a tablet does not
// need to.
}  // namespace

QivEditTextView::QivEditTextView(const QRectF& frame) : platform::View(frame) {
  // The alpha works out as 178 of 255.
  setBackgroundColor(QColor(0, 0, 0, int(0.7 * 255)));
  // The order matters, because currentIndex and the dot tags index this list. The values equal the
  // first seven entries of QivSubmenuGraffitiView::paletteColors().
  colors_ = {QColor(255, 255, 255), QColor(43, 43, 43),   QColor(253, 82, 79),  QColor(255, 195, 0),
             QColor(6, 194, 95),    QColor(17, 174, 254), QColor(100, 104, 240)};
  textView();
  QPointer<QivEditTextView> weak(this);
  // A key that is absent or holds another type is skipped, leaving that property of the field as
  // it was. The weak pointer lets a copy of this function outlive the overlay and then do nothing.
  configureEditParameters = [weak](const platform::AnyMap& info) {
    if (!weak) return;
    platform::TextView* field = weak->textView();
    if (auto it = info.find("textColor"); it != info.end() && it->second.is<QColor>())
      field->setTextColor(*it->second.get<QColor>());
    if (auto it = info.find("backgroundColor"); it != info.end() && it->second.is<QColor>())
      field->setBackgroundColor(*it->second.get<QColor>());
    if (auto it = info.find("text"); it != info.end() && it->second.is<QString>())
      field->setText(*it->second.get<QString>());
    // The selection follows the field's text colour even when no "textColor" was passed. A colour
    // outside the palette becomes currentColor but leaves currentIndex unchanged. The dots are not
    // redrawn here; they pick up the index at the next colorSelectionView().
    weak->currentColor = field->textColor();
    for (std::size_t i = 0; i < weak->colors_.size(); ++i) {
      if (weak->colors_[i] == weak->currentColor) weak->currentIndex = static_cast<int>(i);
    }
    weak->updateTextViewFrame();
  };
  cancleEditBtn();
  doneEditBtn();
  auto& center = platform::NotificationCenter::defaultCenter();
  showObserver_ = center.observe(
      platform::kUIKeyboardWillShowNotification, [weak](const platform::Notification& n) {
        if (!weak) return;
        auto it = n.userInfo.find(std::string(platform::kUIKeyboardFrameEndUserInfoKey));
        // Without a frame in the notification the height counts as 0, and the layout is that of a
        // hidden keyboard.
        const QRectF end = it == n.userInfo.end() ? QRectF() : it->second.valueOr(QRectF());
        weak->keyboardWillShow(end);
      });
  hideObserver_ = center.observe(platform::kUIKeyboardWillHideNotification,
                                 [weak](const platform::Notification&) {
                                   if (weak) weak->keyboardWillHide();
                                 });
}

QivEditTextView::~QivEditTextView() = default;

// Built on the first call and returned as is afterwards. The 50 by 50 size is a start value that
// updateTextViewFrame() replaces.
platform::TextView* QivEditTextView::textView() {
  if (textView_) return textView_;
  textView_ = addSubview(std::make_unique<platform::TextView>(QRectF(kFieldX, kFieldY, 50, 50)));
  textView_->setBackgroundColor(QColor());
  textView_->setFont(platform::FontAliases::shared().systemFont(26));
  textView_->setTextColor(currentColor);
  textView_->setScrollEnabled(true);
  textView_->setDelegate(static_cast<platform::TextViewDelegate*>(this));
  textView_->setClipsToBounds(false);
  textView_->setTintColor(QColor(45, 175, 45));
  // Room for the label's side padding: 5 points of line padding on either side.
  textView_->setTextContainerInset({8, 5, 8, 5});
  return textView_;
}

platform::Button* QivEditTextView::cancleEditBtn() {
  if (cancleEditBtn_) return cancleEditBtn_;
  const platform::ScreenProfile& screen = platform::ScreenProfile::main();
  const bool tallPhone = screen.isPhone() && screen.isTall();
  cancleEditBtn_ =
      addSubview(std::make_unique<platform::Button>(QRectF(18, tallPhone ? 59 : 35, 32, 25)));
  cancleEditBtn_->setTitle(QStringLiteral("取消"));
  cancleEditBtn_->setTitleColor(Qt::white);
  cancleEditBtn_->setTitleFont(platform::FontAliases::shared().font("PingFangSC-Regular", 14));
  QPointer<QivEditTextView> weak(this);
  cancleEditBtn_->addTarget(platform::kControlEventTouchUpInside, [weak] {
    if (weak) weak->cancleEditBtnClicked();
  });
  return cancleEditBtn_;
}

platform::Button* QivEditTextView::doneEditBtn() {
  if (doneEditBtn_) return doneEditBtn_;
  const platform::ScreenProfile& screen = platform::ScreenProfile::main();
  const bool tallPhone = screen.isPhone() && screen.isTall();
  // The x comes from the width at the first call, which the constructor makes, so the frame passed
  // in should already have its final width. At 375 wide the button starts at 317 and ends 13
  // points before the edge.
  doneEditBtn_ = addSubview(std::make_unique<platform::Button>(
      QRectF(bounds().width() - 45 - 13, tallPhone ? 56 : 32, 45, 26)));
  doneEditBtn_->setBackgroundColor(QColor(28, 105, 212));
  doneEditBtn_->setTitle(QStringLiteral("完成"));
  doneEditBtn_->setTitleColor(Qt::white);
  doneEditBtn_->setTitleFont(platform::FontAliases::shared().font("PingFangSC-Medium", 14));
  doneEditBtn_->setCornerRadius(2);
  QPointer<QivEditTextView> weak(this);
  doneEditBtn_->addTarget(platform::kControlEventTouchUpInside, [weak] {
    if (weak) weak->doneEditBtnClicked();
  });
  return doneEditBtn_;
}

void QivEditTextView::didMoveToSuperview() {
  // The superview is null when the overlay is being removed, and focus must not be taken then.
  if (superview()) textView()->becomeFirstResponder();
}

// Rebuilds the row from scratch, so the dots take the current height and currentIndex.
void QivEditTextView::colorSelectionView(double keyboardHeight) {
  // Iterates over a copy, since removing a view changes the list being walked.
  for (platform::View* v : std::vector<platform::View*>(subviews())) {
    if (v->tag() >= kColorTagBase) v->removeFromSuperview();
  }
  const int n = static_cast<int>(colors_.size());
  // Equal gaps before, between and after the dots: at 375 wide, (375 - 140) / 8 = 29.375, so the
  // dots start at 29.375, 78.75 and so on.
  const double gap = (bounds().width() - n * kColorDot) / (n + 1);
  QPointer<QivEditTextView> weak(this);
  for (int i = 0; i < n; ++i) {
    auto* button = addSubview(std::make_unique<platform::Button>(
        QRectF(gap + i * (kColorDot + gap), bounds().height() - keyboardHeight - 40, kColorDot,
               kColorDot)));
    button->setBackgroundColor(colors_[i]);
    button->setTag(i + kColorTagBase);
    button->setCornerRadius(kColorDot / 2);
    button->setBorderColor(Qt::white);
    QivSubmenuGraffitiView::markColorDot(*button, i == currentIndex);
    button->addTarget(platform::kControlEventTouchUpInside, [weak](platform::Button& b) {
      if (weak) weak->textColorBtnClicked(b);
    });
  }
}

void QivEditTextView::keyboardWillShow(const QRectF& endFrame) {
  // Stored first, because updateTextViewFrame() reads it to cap the field.
  keyboardHeight_ = endFrame.height();
  colorSelectionView(keyboardHeight_);
  updateTextViewFrame();
}

// Also runs when the keyboard goes away without either button, so the field gives up focus here
// too. The row drops to the bottom, and the height must be 0 before the field is measured again.
void QivEditTextView::keyboardWillHide() {
  endEditing();
  colorSelectionView(0);
  keyboardHeight_ = 0;
  updateTextViewFrame();
}

// Fits the field to its text, keeping 30 points free on either side.
void QivEditTextView::updateTextViewFrame() {
  platform::TextView* field = textView();
  const QSizeF fit =
      field->sizeThatFitsText(QSizeF(bounds().width() - 60, std::numeric_limits<float>::max()));
  // Stops the field 20 points above the dots, which start 40 points above the keyboard. At 812
  // high with a 336 keyboard the limit is 316, so the field ends at 416 and the dots start at 436.
  // Longer text scrolls inside the field.
  const double limit = bounds().height() - kFieldY - keyboardHeight_ - 60;
  field->setFrame(QRectF(kFieldX, kFieldY, fit.width(), std::min(fit.height(), limit)));
}

void QivEditTextView::textViewDidChange(platform::TextView&) { updateTextViewFrame(); }

// A touch that reaches the overlay itself brings the focus back after the keyboard was dismissed.
void QivEditTextView::touchesBegan(const Touches&, const platform::TouchEvent&) {
  textView()->becomeFirstResponder();
}

void QivEditTextView::textColorBtnClicked(platform::Button& button) {
  // The old dot is looked up before currentIndex changes and unmarked before the new one is
  // marked, so tapping the selected dot again leaves it marked. With index 0, a tap on tag 13
  // unmarks tag 10 and sets the index to 3.
  if (platform::View* old = viewWithTag(currentIndex + kColorTagBase))
    QivSubmenuGraffitiView::markColorDot(*old, false);
  QivSubmenuGraffitiView::markColorDot(button, true);
  currentIndex = button.tag() - kColorTagBase;
  currentColor = button.backgroundColor();
  if (colorSwitch) {
    textView()->setBackgroundColor(currentColor);
  } else {
    textView()->setTextColor(currentColor);
  }
}

void QivEditTextView::colorSwitchBtnClicked(platform::Button& button) {
  colorSwitch = !colorSwitch;
  button.setSelected(colorSwitch);
  if (colorSwitch) {
    textView()->setBackgroundColor(QColor());
    textView()->setTextColor(currentColor);
  } else {
    textView()->setBackgroundColor(currentColor);
    textView()->setTextColor(Qt::white);
  }
}

void QivEditTextView::endEditing() {
  // The will-hide notification arrives while the field resigns; do not resign twice.
  if (ending_) return;
  ending_ = true;
  if (textView()->isFirstResponder()) textView()->resignFirstResponder();
  ending_ = false;
}

// The observers go first, so that keyboard changes during the removal are no longer handled.
// didClose is moved to a local because the removal can release this object; touch no member after
// it.
void QivEditTextView::close() {
  showObserver_ = {};
  hideObserver_ = {};
  auto closed = std::move(didClose);
  didClose = nullptr;
  removeFromSuperview();
  if (closed) closed();
}

void QivEditTextView::cancleEditBtnClicked() {
  // Focus ends before the callback runs, so the keyboard is already on its way out when the owner
  // hears of the cancel.
  endEditing();
  if (editTextCompleted) editTextCompleted(nullptr);
  close();
}

void QivEditTextView::doneEditBtnClicked() {
  // Must precede the copy: resigning runs keyboardWillHide(), which lifts the keyboard's share of
  // the height limit and refits the field that the label is made from.
  endEditing();
  // Empty text is not filtered out, so the owner then receives a label without text, not nullptr.
  if (editTextCompleted) editTextCompleted(copyTextView(*textView()));
  close();
}

// Builds a label that looks like the field. Its frame starts from the field's bounds, so it
// carries no position from the overlay and the receiver has to place it.
std::unique_ptr<QivPaddingLabel> QivEditTextView::copyTextView(platform::TextView& field) {
  auto label = std::make_unique<QivPaddingLabel>(field.bounds());
  // Measures without a height limit, so text that was scrolling in a capped field gets its full
  // height in the label.
  const QSizeF fit =
      field.sizeThatFits(QSizeF(bounds().width() - 60, std::numeric_limits<float>::max()));
  QRectF f = label->frame();
  f.setHeight(fit.height());
  label->setFrame(f);
  label->setFont(field.font());
  label->setUserInteractionEnabled(true);
  label->setBackgroundColor(field.backgroundColor());
  label->setTextColor(field.textColor());
  label->setLineBreakMode(platform::LineBreakMode::CharWrap);
  const platform::EdgeInsets inset = field.textContainerInset();
  // Top and bottom match the field's insets, while the sides take 4: a label 120 wide leaves 112
  // for its text.
  label->setTextPadding({inset.top, 4, inset.bottom, 4});
  label->setText(field.text());
  label->setNumberOfLines(0);
  return label;
}

}  // namespace ovra
