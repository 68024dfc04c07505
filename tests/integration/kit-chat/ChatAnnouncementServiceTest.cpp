// The visitor's announcement against the stand-in and the broker: a chat entered before the
// connection gets the robot's greeting once the connection comes (the announcement goes with
// that open, for the session it opened), and a chat entered online announces the visitor
// exactly once, also past the closed banner's re-open.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/integration/kit-chat/ChatServiceFixture.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;
using platform::Json;

class ChatAnnouncementServiceTest : public test::ChatServiceFixture {
 protected:
  // The announcements of this client the stand-in took in, each with its session.
  std::vector<std::string> announcedSessions() {
    std::vector<std::string> sessions;
    const std::string me = KoxClient::sharedKoxClient().userId();
    const std::optional<Json> received = test::standInReceived(run);
    EXPECT_TRUE(received) << "the stand-in did not answer";
    if (!received || me.empty()) return sessions;
    for (const Json& p : (*received)["payloads"]) {
      if (p.value("senderId", "") != me) continue;
      const Json& payload = p["payload"];
      if (payload.value("event", "") == "chatOnline") {
        sessions.push_back(payload.value("mainUniqueId", ""));
      }
    }
    return sessions;
  }
  std::size_t robotRows() const {
    std::size_t n = 0;
    for (const auto& r : chat->dataSource()) n += r->model()->message->type == TypeRobotCombination;
    return n;
  }
};

TEST_F(ChatAnnouncementServiceTest, AChatEnteredOfflineGetsItsGreetingOnceConnected) {
  const std::string visitor = "offline-entry-" + std::to_string(::getpid());
  openChat();
  settle();
  EXPECT_FALSE(chat->isOpenSession());
  EXPECT_EQ(robotRows(), 0u);
  shoot("offline-entry");

  ASSERT_NO_FATAL_FAILURE(connectAs(visitor));
  ASSERT_TRUE(waitFor([&] { return chat->isOpenSession(); })) << "visitor-ready never answered";
  ASSERT_TRUE(waitFor([&] { return robotRows() > 0; })) << "no greeting after the connection";
  ASSERT_TRUE(waitFor([&] { return chat->title() == QStringLiteral("智能助手小欧"); }));
  settle(1500ms);
  shoot("offline-entry-connected");
  const auto sessions = announcedSessions();
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0], OnlineDataSave::shareOnlineDataSave().getMainUniqueId())
      << "announced for the session that opened";
  EXPECT_EQ(robotRows(), 1u) << "one greeting";
}

TEST_F(ChatAnnouncementServiceTest, AChatEnteredOnlineAnnouncesTheVisitorOnce) {
  const std::string visitor = "online-entry-" + std::to_string(::getpid());
  ASSERT_NO_FATAL_FAILURE(connectAs(visitor));
  ASSERT_TRUE(control("script", Json{{"closeStyle", "event"}}));
  openChat();
  ASSERT_TRUE(waitFor([&] { return chat->isOpenSession(); }));
  ASSERT_TRUE(waitFor([&] { return robotRows() > 0; })) << "no greeting";
  ASSERT_TRUE(waitFor([&] { return announcedSessions().size() == 1; }));

  // The visitor ends the chat and opens it again from the banner.
  chat->closeChatActon();
  ASSERT_TRUE(waitFor([&] { return !chat->chatCloseView()->isHidden(); })) << "no close event";
  chat->openAction();
  ASSERT_TRUE(waitFor([&] { return chat->chatCloseView()->isHidden(); })) << "not re-opened";
  settle(1500ms);
  EXPECT_EQ(announcedSessions().size(), 1u);
  EXPECT_EQ(robotRows(), 1u);
}

}  // namespace
}  // namespace ovra
