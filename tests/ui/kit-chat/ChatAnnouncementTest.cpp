// The visitor's announcement ("chatOnline") of the conversation screen, on the virtual clock,
// with the messaging client on a fake broker connection and requests held by the test: one
// that could not go out (the chat entered offline) goes with the open that follows the
// connection, or with the next connection or the closed banner's re-open when that open could
// not send it either; one that went out never goes again; a closed screen sends nothing.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "OvraClientKit/Chat/ViewController/OvraCustomerChatVC.h"
#include "OvraClientKit/Src/OvraClientKit.h"
#include "OvraClientLib/Src/Init/KoxConnectOption.h"
#include "OvraClientLib/Src/Init/KoxInitOption.h"
#include "OvraClientLib/Src/KoxClient.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"
#include "tests/support/net/FakeMqttTransport.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/kit-chat/ChatCellFixtures.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;
using platform::Json;

class ChatAnnouncementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::prepareChatScreen(http);
    KoxClient::resetForTesting(brokers.factory());
    KoxClient::sharedKoxClient().initWithOption(
        KoxInitOption(false, "http://api.example.com/api/sdk/v1", false));
    platform::Log::setSink([this](const platform::LogRecord& r) {
      failedAnnouncements += r.message.find("announcing the visitor failed") != std::string::npos;
    });
  }
  void TearDown() override {
    platform::Log::setSink({});
    closeScreen();
    OvraClientKit::sharedOvraKit().resetForTesting();
    KoxClient::resetForTesting();
    test::clearCellHooks();
    platform::HttpClient::setShared(nullptr);
  }
  void openScreen() {
    chat = std::make_shared<OvraCustomerChatVC>();
    nav = test::pushChat(ui, chat);
    http.answer(test::kHistoryPath, Json::array());
    ui.drain();
  }
  void closeScreen() {
    if (nav) nav->setViewControllers({}, false);
    chat.reset();
    nav.reset();
    ui.drain();
  }
  // The messaging client logs in and its broker connection comes up (no kit status yet).
  void clientUp() {
    KoxClient::sharedKoxClient().connect(
        KoxConnectOption("app1", "visitor-1", "TOKEN-1"), [] {},
        [](std::int64_t, const std::string&) {}, {});
    auto login = http.pending("user/login");
    ASSERT_EQ(login.size(), 1u);
    login.front()->answered = true;
    platform::HttpResponse reply;
    reply.status = 200;
    reply.body = R"({"result":0,"description":"ok","data":{"pubTopics":["gw/a"],)"
                 R"("subTopics":["user/visitor-1"],"mqtt":{"username":"mu","password":"p",)"
                 R"("clientEndPoint":"broker.example.com","clientId":"cid"}}})";
    login.front()->completion(reply);
    ui.drain();
    ASSERT_NE(brokers.last(), nullptr);
    brokers.last()->fireConnected();
    ui.drain();
    for (std::size_t i = 0; i < brokers.last()->subscribes().size(); ++i) {
      brokers.last()->completeSubscribe(i, true, {2});
    }
    ui.drain();
  }
  void kitStatus(bool up) {
    auto& kit = OvraClientKit::sharedOvraKit();
    up ? kit.onReConnected() : kit.onDisConnected();
    ui.drain();
  }
  // The service answers the screen's visitor-ready: the session mu-2 is open.
  void answerReady() {
    http.answer(test::kReadyPath, Json{{"mainUniqueId", "mu-2"}, {"visitorId", "visitor-1"}});
    ui.drain();
  }
  // The online payloads of the announcements published, one per message UUID (the client
  // publishes a send again after a reconnection under the same UUID).
  std::vector<Json> announcements() const {
    std::vector<Json> out;
    std::set<std::string> uuids;
    for (std::size_t i = 0; i < brokers.created(); ++i) {
      const auto* broker = brokers.at(i);
      if (!broker) continue;
      for (const auto& p : broker->publishes()) {
        const auto tag = p.payload.find('{');
        if (tag == std::string::npos) continue;
        const Json record =
            platform::parseJsonOptional(p.payload.substr(tag)).value_or(Json())["message"];
        const Json content =
            platform::parseJsonOptional(record.value("content", std::string())).value_or(Json());
        const Json online =
            platform::parseJsonOptional(content.value("extra", std::string())).value_or(Json());
        if (online.value("event", "") != "chatOnline") continue;
        if (uuids.insert(record.value("messageUUID", "")).second) out.push_back(online);
      }
    }
    return out;
  }

  test::UiTestDriver ui;
  test::ScopedSandbox sandbox;
  test::PagedHttp http;
  test::FakeMqttTransportFactory brokers;
  std::shared_ptr<platform::NavigationController> nav;
  std::shared_ptr<OvraCustomerChatVC> chat;
  int failedAnnouncements = 0;
};

// Entered offline: the announcement fails as the screen loads and goes with the open that the
// connection brings, for that session; reconnections and the re-open send it no more.
TEST_F(ChatAnnouncementTest, OneThatCouldNotGoOutGoesWithTheOpenAfterTheConnection) {
  openScreen();
  EXPECT_EQ(failedAnnouncements, 1);
  EXPECT_TRUE(announcements().empty());
  clientUp();
  EXPECT_TRUE(announcements().empty()) << "not before the session opened";
  kitStatus(true);
  EXPECT_TRUE(announcements().empty()) << "visitor-ready is still out";
  answerReady();
  ASSERT_EQ(announcements().size(), 1u);
  EXPECT_EQ(announcements()[0].value("mainUniqueId", ""), "mu-2") << "the session just opened";

  kitStatus(false);
  kitStatus(true);
  chat->openAction();
  answerReady();
  EXPECT_EQ(announcements().size(), 1u);
  EXPECT_EQ(failedAnnouncements, 1);
}

// Entered online: one announcement as the screen loads, whatever follows.
TEST_F(ChatAnnouncementTest, OneThatWentOutIsNotSentAgain) {
  clientUp();
  kitStatus(true);
  openScreen();
  ASSERT_EQ(announcements().size(), 1u);
  answerReady();
  kitStatus(false);
  kitStatus(true);
  chat->openAction();
  answerReady();
  EXPECT_EQ(announcements().size(), 1u);
  EXPECT_EQ(failedAnnouncements, 0);
}

// The open came while the client could not publish (the kit heard of a connection before the
// client had one): the announcement fails again and goes with the next connection, or with the
// closed banner's re-open when that comes first; each once.
TEST_F(ChatAnnouncementTest, OneThatTheOpenCouldNotSendGoesWithTheNextConnectionOrReopen) {
  struct Case {
    const char* name;
    bool byReopen;
  };
  for (const Case& c : {Case{"a connection while open", false}, Case{"继续咨询", true}}) {
    SCOPED_TRACE(c.name);
    failedAnnouncements = 0;
    openScreen();
    kitStatus(true);
    answerReady();
    EXPECT_EQ(failedAnnouncements, 2) << "at load, and with the open";
    EXPECT_TRUE(announcements().empty());
    clientUp();
    if (c.byReopen) {
      // The service closed the conversation meanwhile; the visitor taps 继续咨询.
      chat->chatCloseView()->setHidden(false);
      chat->openAction();
      answerReady();
      EXPECT_TRUE(chat->chatCloseView()->isHidden());
    } else {
      kitStatus(true);
    }
    EXPECT_EQ(announcements().size(), 1u);
    kitStatus(false);
    kitStatus(true);
    EXPECT_EQ(announcements().size(), 1u) << "once";
    closeScreen();
    KoxClient::resetForTesting(brokers.factory());
    KoxClient::sharedKoxClient().initWithOption(
        KoxInitOption(false, "http://api.example.com/api/sdk/v1", false));
    OvraClientKit::sharedOvraKit().resetForTesting();
  }
}

// A screen that closed before its announcement could go announces nothing: not when the
// connection comes, nor when the open it asked for is answered after it closed. One whose
// announcement is out lets its acknowledgement come to nothing.
TEST_F(ChatAnnouncementTest, AClosedScreenAnnouncesNothingMore) {
  openScreen();
  closeScreen();
  clientUp();
  kitStatus(true);
  EXPECT_TRUE(announcements().empty());

  KoxClient::resetForTesting(brokers.factory());
  KoxClient::sharedKoxClient().initWithOption(
      KoxInitOption(false, "http://api.example.com/api/sdk/v1", false));
  OvraClientKit::sharedOvraKit().resetForTesting();
  openScreen();
  clientUp();
  kitStatus(true);
  closeScreen();
  // The open's answer keeps the screen, and so does the history's catch-up still out.
  answerReady();
  EXPECT_TRUE(announcements().empty()) << "the visitor has left";

  openScreen();
  ASSERT_EQ(announcements().size(), 1u);
  closeScreen();
  std::string uuid;
  for (const auto& p : brokers.last()->publishes()) {
    if (p.payload.find("chatOnline") == std::string::npos) continue;
    const Json record = platform::parseJsonOptional(p.payload.substr(p.payload.find('{')))
                            .value_or(Json())["message"];
    uuid = record.value("messageUUID", "");
  }
  ASSERT_FALSE(uuid.empty());
  KoxClient::sharedKoxClient().handleMessage("[MESSAGE ACK]|app1|visitor-1|true|" + uuid + "|srv-1",
                                             "user/visitor-1", false);
  ui.drain();
  EXPECT_EQ(announcements().size(), 1u);
}

}  // namespace
}  // namespace ovra
