/*
 * Builds the home screen and keeps it in step with the chat kit. setupSubviews creates the views,
 * subscribes to the kit's connection and last-message notifications, and then reads the current
 * values from the kit once; after that the notifications drive the same two methods, showConnected
 * and showUnread. viewDidLayoutSubviews places the created views again for the width at hand. Both
 * buttons push a new screen on the navigation stack.
 */
#include "HostHomeViewController.h"

#include "HostChatViewController.h"
#include "HostSettingsViewController.h"
#include "OvraClientKit/Src/OvraClientKit.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

namespace host {

using namespace ovra::platform;
using ovra::OvraClientKit;

HostHomeViewController::HostHomeViewController() {
  setTitle(QStringLiteral("客服演示"));
  navigationItem().backButtonTitle = QStringLiteral("返回");
  navigationItem().rightBarButtonItems.push_back(
      BarButtonItem{QStringLiteral("设置"), Image(), [this] { openSettings(); }, nullptr});
}

void HostHomeViewController::setupSubviews() {
  View& root = *view();
  root.setBackgroundColor(QColor(245, 246, 248));
  FontAliases& fonts = FontAliases::shared();

  // The frames set in this method fit a view 375 wide; viewDidLayoutSubviews works them out again
  // from the real bounds.
  card_ = root.addSubview(std::make_unique<View>(QRectF(16, 20, 343, 56)));
  View* card = card_;
  card->setBackgroundColor(Qt::white);
  card->setCornerRadius(10);
  auto* caption = card->addSubview(std::make_unique<Label>(QRectF(16, 0, 100, 56)));
  caption->setFont(fonts.font("PingFangSC-Regular", 15));
  caption->setText(QStringLiteral("连接状态"));
  state_ = card->addSubview(std::make_unique<Label>(QRectF(120, 0, 207, 56)));
  state_->setFont(fonts.font("PingFangSC-Medium", 15));
  state_->setTextAlignment(TextAlignment::Right);

  contact_ = root.addSubview(std::make_unique<Button>(QRectF(16, 96, 343, 52)));
  contact_->setBackgroundColor(QColor(60, 140, 255));
  contact_->setCornerRadius(10);
  contact_->setTitle(QStringLiteral("联系客服"));
  contact_->setTitleColor(Qt::white);
  contact_->setTitleFont(fonts.font("PingFangSC-Medium", 17));
  contact_->setAccessibilityIdentifier("contact_service");
  contact_->addTarget(kControlEventTouchUpInside, [this](Button&) { openChat(); });

  // Added after the button because the two overlap: the badge covers y 88 to 112 and the button
  // starts at 96, so the badge has to be drawn later to stay on top. A radius of 12 on a 24 square
  // makes it a circle.
  badge_ = root.addSubview(std::make_unique<Label>(QRectF(329, 88, 24, 24)));
  badge_->setBackgroundColor(QColor(240, 60, 60));
  badge_->setCornerRadius(12);
  badge_->setTextColor(Qt::white);
  badge_->setFont(fonts.font("PingFangSC-Medium", 13));
  badge_->setTextAlignment(TextAlignment::Center);

  preview_ = root.addSubview(std::make_unique<Label>(QRectF(20, 156, 335, 22)));
  preview_->setFont(fonts.font("PingFangSC-Regular", 14));
  preview_->setTextColor(QColor(120, 120, 120));

  version_ = root.addSubview(std::make_unique<Label>(QRectF(16, 0, 343, 20)));
  version_->setFont(fonts.font("PingFangSC-Regular", 12));
  version_->setTextColor(QColor(160, 160, 160));
  version_->setTextAlignment(TextAlignment::Center);
  version_->setText(QStringLiteral("SDK ") +
                    QString::fromStdString(OvraClientKit::getSDKVersion()));

  // The handlers use this, so their tokens are kept in the controller itself and go when it does.
  auto& center = NotificationCenter::defaultCenter();
  tokens_.push_back(
      center.observe(ovra::kKoxUpdateConnectStatusNotification, [this](const Notification& n) {
        // A payload of another type, or one without the flag, counts as not connected.
        const Json* status = n.object.get<Json>();
        showConnected(status && status->value("connectStatus", false));
      }));
  tokens_.push_back(center.observe(ovra::KOvraClientLibLastMessageReceivedNotification,
                                   [this](const Notification& n) {
                                     const Json* info = n.object.get<Json>();
                                     if (!info) return;
                                     showUnread(info->value("lastMessage", std::string()),
                                                info->value("unReadCount", std::int64_t{0}));
                                   }));
  // A notification sent before the subscriptions above is not seen here, so the first state is
  // read from the kit directly.
  showConnected(OvraClientKit::sharedOvraKit().mqttConnected());
  showUnread("", OvraClientKit::sharedOvraKit().unReadCount);
}

// Dereferences the views made in setupSubviews, which must have run before.
void HostHomeViewController::viewDidLayoutSubviews() {
  OvraBaseViewController::viewDidLayoutSubviews();
  // Everything follows the width the host window gives.
  const QRectF b = view()->bounds();
  // 16 on either side: bounds 375 wide give w 343. The state label starts at 120 inside the card
  // and ends 16 before its edge, so it gets 343 - 136 = 207.
  const double w = b.width() - 32;
  card_->setFrame(QRectF(16, 20, w, 56));
  state_->setFrame(QRectF(120, 0, w - 136, 56));
  contact_->setFrame(QRectF(16, 96, w, 52));
  badge_->setFrame(QRectF(b.width() - 46, 88, 24, 24));
  preview_->setFrame(QRectF(20, 156, b.width() - 40, 22));
  version_->setFrame(QRectF(16, b.height() - 44, w, 20));
}

void HostHomeViewController::showConnected(bool connected) {
  state_->setText(connected ? QStringLiteral("已连接") : QStringLiteral("未连接"));
  state_->setTextColor(connected ? QColor(40, 170, 90) : QColor(200, 80, 60));
}

// Zero or a negative count hides the badge. 99 is shown as it is and 100 becomes "99+". The
// preview line needs both a positive count and a non-empty text.
void HostHomeViewController::showUnread(const std::string& preview, std::int64_t count) {
  badge_->setHidden(count <= 0);
  badge_->setText(count > 99 ? QStringLiteral("99+") : QString::number(count));
  preview_->setText(count > 0 && !preview.empty()
                        ? QStringLiteral("最新消息：") + QString::fromStdString(preview)
                        : QStringLiteral("暂无未读消息"));
}

void HostHomeViewController::openChat() {
  auto chat = std::make_shared<HostChatViewController>();
  // Without a navigation controller nothing is pushed and the new chat is released on return.
  if (NavigationController* nav = navigationController()) nav->pushViewController(chat, true);
}

void HostHomeViewController::openSettings() {
  if (NavigationController* nav = navigationController()) {
    nav->pushViewController(std::make_shared<HostSettingsViewController>(), true);
  }
}

}  // namespace host
