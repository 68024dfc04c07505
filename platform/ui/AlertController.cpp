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
constexpr double kSheetMargin = 8;
constexpr double kActionHeight = 44;
constexpr double kTextPadding = 16;
const QColor kActionBlue(0, 122, 255);
const QColor kDestructiveRed(255, 59, 48);
}  // namespace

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

void AlertController::loadView() {
  auto root = std::make_unique<View>(ScreenProfile::main().bounds());
  root->setBackgroundColor(QColor(0, 0, 0, 102));
  auto* box = root->addSubview(std::make_unique<View>());
  box->setBackgroundColor(QColor(255, 255, 255, 245));
  box->setCornerRadius(style_ == AlertStyle::Alert ? 13 : 13);
  box->setClipsToBounds(true);
  for (std::size_t i = 0; i < actions_.size(); ++i) {
    auto* button = box->addSubview(std::make_unique<Button>());
    const AlertAction& a = actions_[i];
    button->setTitle(a.title);
    QColor color = a.style == AlertActionStyle::Destructive ? kDestructiveRed : kActionBlue;
    button->setTitleColor(color);
    QFont font = FontAliases::shared().systemFont(
        17, a.style == AlertActionStyle::Cancel ? QFont::DemiBold : QFont::Normal);
    button->setTitleFont(font);
    button->setBorderWidth(0.5);
    button->setBorderColor(QColor(0, 0, 0, 40));
    button->addTarget(kControlEventTouchUpInside, [this, i](Control&) { choose(i); });
    buttons_.push_back(button);
  }
  if (style_ == AlertStyle::Alert) {
    layoutAlert(*root, *box);
  } else {
    layoutSheet(*root, *box);
  }
  auto* outside = root->addGestureRecognizer(std::make_unique<TapGestureRecognizer>());
  View* boxView = box;
  outside->addAction([this, boxView](GestureRecognizer& g) {
    if (style_ != AlertStyle::ActionSheet) return;
    if (boxView->bounds().contains(g.locationInView(boxView))) return;
    auto cancel = std::find_if(actions_.begin(), actions_.end(), [](const AlertAction& a) {
      return a.style == AlertActionStyle::Cancel;
    });
    if (cancel != actions_.end()) choose(static_cast<std::size_t>(cancel - actions_.begin()));
  });
  setView(std::move(root));
}

void AlertController::layoutAlert(View& root, View& box) {
  double y = kTextPadding;
  auto addText = [&](const QString& text, const QFont& font) {
    if (text.isEmpty()) return;
    auto* block = box.addSubview(std::make_unique<TextBlock>(text));
    block->setFont(font);
    QSizeF fit = block->sizeThatFits(QSizeF(kAlertWidth - 2 * kTextPadding, 0));
    block->setFrame(QRectF(kTextPadding, y, kAlertWidth - 2 * kTextPadding, fit.height()));
    y += fit.height() + 4;
  };
  addText(title(), FontAliases::shared().systemFont(17, QFont::DemiBold));
  addText(message_, FontAliases::shared().systemFont(13));
  y += kTextPadding - 4;
  bool sideBySide = buttons_.size() == 2;
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    if (sideBySide) {
      buttons_[i]->setFrame(QRectF(i * kAlertWidth / 2, y, kAlertWidth / 2, kActionHeight));
    } else {
      buttons_[i]->setFrame(QRectF(0, y + i * kActionHeight, kAlertWidth, kActionHeight));
    }
  }
  double rows = sideBySide ? 1 : double(buttons_.size());
  double height = y + rows * kActionHeight;
  QSizeF screen = root.bounds().size();
  box.setFrame(QRectF((screen.width() - kAlertWidth) / 2, (screen.height() - height) / 2,
                      kAlertWidth, height));
}

void AlertController::layoutSheet(View& root, View& box) {
  QSizeF screen = root.bounds().size();
  double width = screen.width() - 2 * kSheetMargin;
  double y = 0;
  auto addText = [&](const QString& text, const QFont& font) {
    if (text.isEmpty()) return;
    auto* block = box.addSubview(std::make_unique<TextBlock>(text));
    block->setFont(font);
    block->setTextColor(QColor(143, 143, 143));
    QSizeF fit = block->sizeThatFits(QSizeF(width - 2 * kTextPadding, 0));
    block->setFrame(QRectF(kTextPadding, y + 12, width - 2 * kTextPadding, fit.height()));
    y += fit.height() + 12;
  };
  addText(title(), FontAliases::shared().systemFont(13, QFont::DemiBold));
  addText(message_, FontAliases::shared().systemFont(13));
  if (y > 0) y += 12;
  // The cancel action sits apart at the bottom, as on the original platform.
  std::vector<std::size_t> order;
  std::size_t cancel = buttons_.size();
  for (std::size_t i = 0; i < actions_.size(); ++i) {
    if (actions_[i].style == AlertActionStyle::Cancel && cancel == buttons_.size()) {
      cancel = i;
    } else {
      order.push_back(i);
    }
  }
  for (std::size_t i : order) {
    buttons_[i]->setFrame(QRectF(0, y, width, kActionHeight + 13));
    y += kActionHeight + 13;
  }
  double bottomInset = ScreenProfile::main().safeAreaInsets().bottom;
  double cancelHeight = cancel < buttons_.size() ? kActionHeight + 13 + kSheetMargin : 0;
  double boxTop = screen.height() - bottomInset - kSheetMargin - cancelHeight - y;
  box.setFrame(QRectF(kSheetMargin, boxTop, width, y));
  if (cancel < buttons_.size()) {
    Button* b = buttons_[cancel];
    b->setFrame(QRectF(kSheetMargin, boxTop + y + kSheetMargin, width, kActionHeight + 13));
    b->setBackgroundColor(Qt::white);
    b->setCornerRadius(13);
    root.addSubview(b);
  }
}

void AlertController::choose(std::size_t index) {
  if (chosen_ || index >= actions_.size()) return;
  chosen_ = true;
  auto handler = actions_[index].handler;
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
