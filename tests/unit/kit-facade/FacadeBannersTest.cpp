// Local banners of messages and of the kick-out: fields, badge, timing, and when they are
// dropped (switch, private type, failed profile, chat screen in front of an active app, or in
// front when the message arrived and answered it with another screen).
#include <QRegularExpression>
#include <chrono>

#include "OvraClientKit/Chat/ViewController/OvraCustomerChatVC.h"
#include "OvraClientLib/Src/Message/KoxTextMessage.h"
#include "platform/ui/NavigationController.h"
#include "tests/unit/kit-facade/FacadeTestSupport.h"

namespace ovra::test {
namespace {

using namespace std::chrono_literals;

OvraMessageContent text(std::string value) {
  return std::shared_ptr<KoxMessageContent>(std::make_shared<KoxTextMessage>(std::move(value)));
}

TEST_F(FacadeTest, MessageBannerCarriesAliasTextBadgeAndFiresJustUnderASecondLater) {
  platform::Application::shared().setApplicationIconBadgeNumber(4);
  kit().onReceived(message("m1", "endpoint", 1, "text", text("你好")), 0);
  EXPECT_TRUE(pending().empty());  // started from a block queued after the post
  ui.drain();
  ASSERT_EQ(pending().size(), 1u);
  const platform::LocalNotificationRequest banner = pending()[0];
  EXPECT_EQ(banner.title, QStringLiteral("小王"));
  EXPECT_EQ(banner.subtitle, QStringLiteral("你好"));
  EXPECT_TRUE(banner.sound);
  EXPECT_EQ(banner.badge, 5);
  EXPECT_GT(banner.interval, 900ms);
  EXPECT_LE(banner.interval, platform::Duration(1s));
  EXPECT_TRUE(QRegularExpression("^\\d{14}\\d{1,4}$")
                  .match(QString::fromStdString(banner.identifier))
                  .hasMatch())
      << banner.identifier;
  EXPECT_EQ(banner.userInfo.at("msg_id").valueOr<std::string>(""), "m1");
  EXPECT_EQ(banner.userInfo.at("senderId").valueOr<std::string>(""), "sender-1");
  ui.advance(1s);
  EXPECT_EQ(platform::LocalNotificationCenter::shared().deliveredNotifications().size(), 1u);
  EXPECT_EQ(platform::Application::shared().applicationIconBadgeNumber(), 5);
}

TEST_F(FacadeTest, SubtitlesByTypeAndTheSoundSwitch) {
  struct Case {
    std::string type;
    OvraMessageContent content;
    QString subtitle;
  };
  const std::vector<Case> cases = {
      {"image", {}, QStringLiteral("您有一条新[图片]消息")},
      {"voice", {}, QStringLiteral("您有一条新[语音]消息")},
      {"video", {}, QStringLiteral("您有一条新[视频]消息")},
      {"TextMessage", {}, QStringLiteral("您有一条新消息")},
      {"text", {}, QString()},  // a text envelope without its content
  };
  kit().disableMessageAlertSound = true;
  alias.clear();
  for (const Case& c : cases) {
    platform::LocalNotificationCenter::shared().resetForTesting();
    kit().onReceived(message("m", "endpoint", 3, c.type, c.content), 0);
    ui.drain();
    ASSERT_EQ(pending().size(), 1u) << c.type;
    EXPECT_EQ(pending()[0].subtitle, c.subtitle) << c.type;
    EXPECT_EQ(pending()[0].title, QString());
    EXPECT_FALSE(pending()[0].sound);
  }
}

TEST_F(FacadeTest, NoBannerWhenSwitchedOffPrivateOrWithoutAProfile) {
  auto host = std::make_shared<HostRecorder>(log);
  kit().setKoxKitMessageRecvDelegate(host);
  kit().disableMessageNotificaiton = true;
  kit().onReceived(message("m1", "endpoint", 3), 0);
  ui.drain();
  EXPECT_EQ(log.size(), 2u);  // the post and the host call still happen
  EXPECT_TRUE(lookups.empty());

  kit().disableMessageNotificaiton = false;
  kit().onReceived(message("m2", "endpoint", 3, "private"), 0);
  ui.drain();
  EXPECT_TRUE(lookups.empty());

  profileFails = true;
  kit().onReceived(message("m3", "endpoint", 3), 0);
  ui.drain();
  EXPECT_EQ(lookups.size(), 1u);
  EXPECT_TRUE(pending().empty());

  // Switched off after the post but before the queued block: still none.
  profileFails = false;
  kit().onReceived(message("m4", "endpoint", 3), 0);
  kit().disableMessageNotificaiton = true;
  ui.drain();
  EXPECT_TRUE(pending().empty());
}

TEST_F(FacadeTest, ChatScreenInFrontDropsBannersOnlyWhileTheAppIsActive) {
  auto home = std::make_shared<platform::ViewController>();
  auto nav = std::make_shared<platform::NavigationController>(home);
  ui.setRootViewController(nav);
  nav->pushViewController(std::make_shared<OvraCustomerChatVC>(), false);
  ui.advance(1s);

  kit().onReceived(message("m1", "endpoint", 3), 0);
  ui.drain();
  EXPECT_TRUE(pending().empty());

  platform::AppLifecycle::shared().didEnterBackground();
  kit().onReceived(message("m2", "endpoint", 3), 0);
  ui.drain();
  EXPECT_EQ(pending().size(), 1u);

  platform::AppLifecycle::shared().didBecomeActive();
  nav->popViewController(false);
  ui.advance(1s);
  kit().onReceived(message("m3", "endpoint", 3), 0);
  ui.drain();
  // m2's banner was delivered while the pop animated; m3's waits.
  EXPECT_EQ(platform::LocalNotificationCenter::shared().deliveredNotifications().size(), 1u);
  ASSERT_EQ(pending().size(), 1u);
  EXPECT_EQ(pending()[0].userInfo.at("msg_id").valueOr<std::string>(""), "m3");
}

TEST_F(FacadeTest, AMessageTheChatScreenAnsweredWithAnotherScreenGetsNoBanner) {
  // The chat screen answers a leave-message event by pushing its form over itself at once,
  // before the sender's profile is known.
  auto home = std::make_shared<platform::ViewController>();
  auto nav = std::make_shared<platform::NavigationController>(home);
  ui.setRootViewController(nav);
  nav->pushViewController(std::make_shared<OvraCustomerChatVC>(), false);
  ui.advance(1s);
  auto form = std::make_shared<platform::ViewController>();
  auto pushForm = platform::NotificationCenter::defaultCenter().observe(
      kKoxMessageReceivedNotification, [&](const platform::Notification&) {
        if (nav->topViewController() != form.get()) nav->pushViewController(form, false);
      });
  kit().onReceived(message("leave", "endpoint", 3, "ChatLeaveMessage"), 0);
  ui.drain();
  ASSERT_EQ(nav->topViewController(), form.get());
  EXPECT_EQ(lookups.size(), 1u);
  EXPECT_TRUE(pending().empty()) << "the visitor is looking at what the message opened";

  // What arrives while only the form is in front still gets its banner.
  kit().onReceived(message("later", "endpoint", 3), 0);
  ui.drain();
  ASSERT_EQ(pending().size(), 1u);
  EXPECT_EQ(pending()[0].userInfo.at("msg_id").valueOr<std::string>(""), "later");
  nav->setViewControllers({}, false);
  ui.drain();
}

TEST_F(FacadeTest, KickOutBannerOnlyWhenTheAppIsNotActive) {
  kit().onKickOut();
  ui.drain();
  EXPECT_TRUE(pending().empty());

  platform::AppLifecycle::shared().willResignActive();
  kit().onKickOut();
  ui.drain();
  ASSERT_EQ(pending().size(), 1u);
  EXPECT_EQ(pending()[0].title, QStringLiteral("被踢下线"));
  EXPECT_EQ(pending()[0].subtitle, QStringLiteral("您的IM账号已在其他设备登录"));
  EXPECT_EQ(pending()[0].interval, platform::Duration(1s));
  EXPECT_TRUE(pending()[0].sound);
  // The text HUD has faded in by the time the shot is taken: it shows the text.
  ui.advance(300ms);
  int shown = 0;
  for (platform::View* v : ui.root().subviews()) {
    if (v->backgroundColor() != QColor(51, 51, 51)) continue;
    ++shown;
    EXPECT_DOUBLE_EQ(v->presentationAlpha(), 1.0);
  }
  EXPECT_EQ(shown, 2) << "one per kick-out";
  EXPECT_NE(ui.dump().find("您的账号已在其他设备登录"), std::string::npos);
  EXPECT_TRUE(ui.saveScreenshot("kit", "kickout-hud"));
}

}  // namespace
}  // namespace ovra::test
