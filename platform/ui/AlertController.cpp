/*
 * Builds the view tree once in loadView from the actions and content gathered beforehand, then
 * places it with layoutAlert or layoutSheet. Both layouts only set frames, so
 * viewDidLayoutSubviews can run them again at will. buttons_ and actions_ share indices, which
 * lets a button, the Escape key and a tap outside a sheet all end in choose() with an index.
 * choose() takes the first answer and drops later ones.
 */
#include "platform/ui/AlertController.h"

#include <algorithm>

#include "platform/ui/Button.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/GestureRecognizers.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/TextBlock.h"
#include "platform/ui/View.h"

namespace ovra::platform {
namespace {
constexpr double kAlertWidth = 270;
constexpr double kAlertMargin = 16;  // to the screen's edges when a content view widens it
constexpr double kSheetMargin = 8;
constexpr double kActionHeight = 44;
constexpr double kSheetActionHeight = kActionHeight + 13;
constexpr double kTextPadding = 16;
constexpr double kContentGap = 12;
const QColor kActionBlue(0, 122, 255);
const QColor kDestructiveRed(255, 59, 48);
}  // namespace

// Shared ownership matters here: choose() locks weak_from_this() to keep the controller alive
// through its own dismissal.
std::shared_ptr<AlertController> AlertController::make(const QString& title, const QString& message,
                                                       AlertStyle style) {
  return std::make_shared<AlertController>(title, message, style);
}

AlertController::AlertController(const QString& title, const QString& message, AlertStyle style)
    : message_(message), style_(style) {
  setTitle(title);
  setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
}

void AlertController::addAction(AlertAction action) { actions_.push_back(std::move(action)); }

void AlertController::setContentView(std::unique_ptr<View> view, const QSizeF& size) {
  // Once the view is loaded the call changes nothing, and the view passed in is destroyed with the
  // parameter.
  if (isViewLoaded()) return;
  pendingContent_ = std::move(view);
  // A negative width or height becomes 0, so the layout sums cannot run backwards.
  contentSize_ = size.expandedTo(QSizeF(0, 0));
}

void AlertController::loadView() {
  const bool sheet = style_ == AlertStyle::ActionSheet;
  auto root = std::make_unique<View>(ScreenProfile::main().bounds());
  root->setBackgroundColor(QColor(0, 0, 0, 102));
  box_ = root->addSubview(std::make_unique<View>());
  box_->setBackgroundColor(QColor(255, 255, 255, 245));
  box_->setCornerRadius(13);
  box_->setClipsToBounds(true);
  // Gives null for an empty text, so titleBlock_ and messageBlock_ may be null and both layouts
  // skip them.
  auto addText = [&](const QString& text, const QFont& font) -> TextBlock* {
    if (text.isEmpty()) return nullptr;
    auto* block = box_->addSubview(std::make_unique<TextBlock>(text));
    block->setFont(font);
    if (sheet) block->setTextColor(QColor(143, 143, 143));
    return block;
  };
  titleBlock_ =
      addText(title(), FontAliases::shared().systemFont(sheet ? 13 : 17, QFont::DemiBold));
  messageBlock_ = addText(message_, FontAliases::shared().systemFont(13));
  if (pendingContent_) contentView_ = box_->addSubview(std::move(pendingContent_));
  // The size stands for "none" and, inside the loop, for "not found yet": only a sheet's first
  // cancel action is set apart, a second one stays in the box.
  cancelIndex_ = actions_.size();
  for (std::size_t i = 0; i < actions_.size(); ++i) {
    const AlertAction& a = actions_[i];
    const bool cancel = a.style == AlertActionStyle::Cancel;
    // The sheet's cancel action sits apart at the bottom, as sheets show it.
    const bool apart = sheet && cancel && cancelIndex_ == actions_.size();
    if (apart) cancelIndex_ = i;
    // The separate button goes on the root because box_ clips to its bounds and would cut off
    // anything placed below it.
    auto* button = (apart ? root.get() : box_)->addSubview(std::make_unique<Button>());
    button->setTitle(a.title);
    button->setTitleColor(a.style == AlertActionStyle::Destructive ? kDestructiveRed : kActionBlue);
    button->setTitleFont(
        FontAliases::shared().systemFont(17, cancel ? QFont::DemiBold : QFont::Normal));
    if (apart) {
      button->setBackgroundColor(Qt::white);
      button->setCornerRadius(13);
    } else {
      button->setBorderWidth(0.5);
      button->setBorderColor(QColor(0, 0, 0, 40));
    }
    // Captures the index, not the action: a later addAction may move the vector's elements, but
    // the index stays right.
    button->addTarget(kControlEventTouchUpInside, [this, i](Control&) { choose(i); });
    buttons_.push_back(button);
  }
  auto* outside = root->addGestureRecognizer(std::make_unique<TapGestureRecognizer>());
  outside->addAction([this](GestureRecognizer& g) {
    if (style_ != AlertStyle::ActionSheet) return;
    // The point is taken in the box's own coordinates, so a tap on its text or background does not
    // cancel the sheet.
    if (box_->bounds().contains(g.locationInView(box_))) return;
    auto cancel = std::find_if(actions_.begin(), actions_.end(), [](const AlertAction& a) {
      return a.style == AlertActionStyle::Cancel;
    });
    if (cancel != actions_.end()) choose(static_cast<std::size_t>(cancel - actions_.begin()));
  });
  // root is empty after the move below, so the first layout reaches the view through this
  // reference.
  View& shown = *root;
  setView(std::move(root));
  if (sheet) {
    layoutSheet(shown);
  } else {
    layoutAlert(shown);
  }
}

void AlertController::viewDidLayoutSubviews() {
  if (!box_) return;
  if (style_ == AlertStyle::Alert) {
    layoutAlert(*view());
  } else {
    layoutSheet(*view());
  }
}

void AlertController::layoutAlert(View& root) {
  const QSizeF screen = root.bounds().size();
  // Without a content view contentSize_ keeps its default width of -1, and 31 is raised to 270.
  // Content 300 wide on a 390 point screen gives 332, under the limit of 358. The inner max keeps
  // the upper bound from falling below 270 on a narrow screen, which std::clamp does not allow.
  const double width = std::clamp(contentSize_.width() + 2 * kTextPadding, kAlertWidth,
                                  std::max(kAlertWidth, screen.width() - 2 * kAlertMargin));
  const double textWidth = width - 2 * kTextPadding;
  double y = kTextPadding;
  for (TextBlock* block : {titleBlock_, messageBlock_}) {
    if (!block) continue;
    const QSizeF fit = block->sizeThatFits(QSizeF(textWidth, 0));
    block->setFrame(QRectF(kTextPadding, y, textWidth, fit.height()));
    y += fit.height() + 4;
  }
  if (contentView_) {
    // Swaps the 4 points left after the last text for the wider content gap; without text the
    // content starts at the top padding.
    if (titleBlock_ || messageBlock_) y += kContentGap - 4;
    contentView_->setFrame(
        QRectF((width - contentSize_.width()) / 2, y, contentSize_.width(), contentSize_.height()));
    y += contentSize_.height() + 4;
  }
  // Takes back the last 4 point gap. With a title 20 high and a message 16 high, y goes 16, 40, 60
  // and then 72, which is 16 below the message's end at 56.
  y += kTextPadding - 4;
  // Exactly two actions share one row, the first added on the left; any other number is stacked,
  // one row each.
  const bool sideBySide = buttons_.size() == 2;
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    if (sideBySide) {
      buttons_[i]->setFrame(QRectF(i * width / 2, y, width / 2, kActionHeight));
    } else {
      buttons_[i]->setFrame(QRectF(0, y + i * kActionHeight, width, kActionHeight));
    }
  }
  const double rows = sideBySide ? 1 : double(buttons_.size());
  const double height = y + rows * kActionHeight;
  box_->setFrame(
      QRectF((screen.width() - width) / 2, (screen.height() - height) / 2, width, height));
}

void AlertController::layoutSheet(View& root) {
  const QSizeF screen = root.bounds().size();
  const double width = screen.width() - 2 * kSheetMargin;
  const double textWidth = width - 2 * kTextPadding;
  // Unlike in the alert, each block adds its gap before itself, so y ends exactly at the last
  // block's bottom edge.
  double y = 0;
  for (TextBlock* block : {titleBlock_, messageBlock_}) {
    if (!block) continue;
    const QSizeF fit = block->sizeThatFits(QSizeF(textWidth, 0));
    block->setFrame(QRectF(kTextPadding, y + 12, textWidth, fit.height()));
    y += fit.height() + 12;
  }
  if (contentView_) {
    y += kContentGap;
    contentView_->setFrame(
        QRectF((width - contentSize_.width()) / 2, y, contentSize_.width(), contentSize_.height()));
    y += contentSize_.height();
  }
  // Padding below the text or content; with neither, the buttons start at the box's top edge.
  if (y > 0) y += 12;
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    if (i == cancelIndex_) continue;
    buttons_[i]->setFrame(QRectF(0, y, width, kSheetActionHeight));
    y += kSheetActionHeight;
  }
  // Until the view is in a window, the screen's insets stand in for its own.
  const double bottomInset =
      root.window() ? root.safeAreaInsets().bottom : ScreenProfile::main().safeAreaInsets().bottom;
  const bool apart = cancelIndex_ < buttons_.size();
  const double cancelHeight = apart ? kSheetActionHeight + kSheetMargin : 0;
  // Worked out from the bottom up. With a screen 800 high, an inset of 34, a separate cancel
  // button (57 + 8) and a box 200 high, the box starts at 493 and the button covers 701 to 758, 8
  // above the inset.
  const double boxTop = screen.height() - bottomInset - kSheetMargin - cancelHeight - y;
  box_->setFrame(QRectF(kSheetMargin, boxTop, width, y));
  if (apart) {
    buttons_[cancelIndex_]->setFrame(
        QRectF(kSheetMargin, boxTop + y + kSheetMargin, width, kSheetActionHeight));
  }
}

bool AlertController::escapeKeyPressed() {
  auto cancel = std::find_if(actions_.begin(), actions_.end(), [](const AlertAction& a) {
    return a.style == AlertActionStyle::Cancel;
  });
  if (cancel != actions_.end()) choose(static_cast<std::size_t>(cancel - actions_.begin()));
  return true;  // never past the alert to the screen behind it
}

// chosen_ is never reset, so a controller answers once, even if a button and the outside tap
// report the same touch.
void AlertController::choose(std::size_t index) {
  if (chosen_ || index >= actions_.size()) return;
  chosen_ = true;
  // The handler is copied so that done holds nothing of the controller, which may be gone by the
  // time it runs.
  auto handler = actions_[index].handler;
  // Dismissal may drop the last other reference; this one keeps the members valid until choose()
  // returns.
  auto keep = weak_from_this().lock();
  auto done = [handler] {
    if (handler) handler();
  };
  if (presentingViewController()) {
    dismissViewController(true, done);
  } else {
    done();
  }
}

}  // namespace ovra::platform
