// The conversation screen through a broker outage, against a stand-in and broker of its own
// (killing the broker must not disturb other tests): a text sent while the broker is down
// fails at once and its retry mark sends it once the connection is back; a text the service
// sent meanwhile shows after the reconnection, once; a failed text comes back when the chat is
// opened again and its retry is one message; a send whose acknowledgement was lost is
// published again with the reconnection and the service keeps one message of it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "OvraClientKit/Chat/View/cell/NoxChatMessageBaseCell.h"
#include "platform/ui/TableView.h"
#include "tests/integration/kit-chat/PrivateServiceChatFixture.h"
#include "tests/support/devservice/DevserviceTestClient.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;
using platform::Json;

class ChatOutageServiceTest : public test::PrivateServiceChatFixture {
 protected:
  ChatOutageServiceTest() : PrivateServiceChatFixture("chat-outage") {}
  int rowsReading(const std::string& text) const {
    return static_cast<int>(
        std::count_if(chat->dataSource().begin(), chat->dataSource().end(), [&](const auto& r) {
          return r->model()->message->type == TypeText &&
                 r->model()->message->contentText() == text;
        }));
  }
  std::shared_ptr<KoxMessageFrame> rowReading(const std::string& text) const {
    for (const auto& r : chat->dataSource()) {
      if (r->model()->message->contentText() == text) return r;
    }
    return nullptr;
  }
  // How many visitor texts of this content the stand-in passed on to the conversation.
  int serviceTook(const std::string& text) {
    const auto received = test::standInReceived(run);
    EXPECT_TRUE(received) << "the stand-in did not answer";
    if (!received) return -1;
    int n = 0;
    for (const Json& p : (*received)["payloads"]) {
      const Json& payload = p["payload"];
      n += payload.value("event", "") == "chatMessage" &&
           payload.value("content", Json()) == Json(text);
    }
    return n;
  }
  // The visitor's chat is open with the robot's answer in it; then the broker goes, the kit
  // hears it, and text typed now fails at once. Returns that text's row.
  std::shared_ptr<KoxMessageFrame> textFailedDuringAnOutage(const std::string& visitor,
                                                            const QString& text) {
    connectAs(visitor);
    if (testing::Test::HasFatalFailure()) return nullptr;
    openChat();
    EXPECT_TRUE(waitFor([&] { return chat->isOpenSession(); })) << "visitor-ready never answered";
    EXPECT_TRUE(waitFor([&] { return hasRow(TypeRobotCombination); })) << "no robot answer";
    settle();
    EXPECT_TRUE(service->killBroker());
    EXPECT_TRUE(waitFor([&] { return !kit().mqttConnected(); })) << "the drop was never heard";
    type(text);
    auto mine = rowReading(text.toStdString());
    EXPECT_TRUE(mine) << "the typed text shows no row";
    if (mine) {
      EXPECT_TRUE(
          waitFor([&] { return mine->model()->message->deliveryState == DeliveryState::Failed; }));
    }
    return mine;
  }

  // Taps the retry mark of row the way a visitor does.
  void tapRetryOf(const std::shared_ptr<KoxMessageFrame>& row) {
    const auto& rows = chat->dataSource();
    const auto it = std::find(rows.begin(), rows.end(), row);
    ASSERT_NE(it, rows.end());
    const auto path = platform::IndexPath::forRow(static_cast<int>(it - rows.begin()), 0);
    chat->tableView()->scrollToRowAtIndexPath(path, platform::TableViewScrollPosition::Bottom,
                                              false);
    settle(300ms);
    auto* cell =
        dynamic_cast<NoxChatMessageBaseCell*>(chat->tableView()->cellForRowAtIndexPath(path));
    ASSERT_NE(cell, nullptr);
    ASSERT_FALSE(cell->retryButton()->isHidden()) << "the failed row shows no retry mark";
    tap(cell->retryButton());
  }
  void agentSays(const std::string& visitor, const std::string& text) {
    ASSERT_TRUE(control("push", Json{{"visitorId", visitor},
                                     {"payload",
                                      {{"event", "chatMessage"},
                                       {"senderType", "1"},
                                       {"sender", "agent-01"},
                                       {"sendName", "客服小欧"},
                                       {"messageType", 1},
                                       {"content", text}}}}));
  }
};

TEST_F(ChatOutageServiceTest, ATextSentAndOneReceivedDuringAnOutageEachArriveOnce) {
  const std::string visitor = "outage-visitor-" + std::to_string(::getpid());
  // The broker goes: the kit hears it, and a text typed now fails at once.
  auto mine = textFailedDuringAnOutage(visitor, QStringLiteral("断网时我发的"));
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(mine);
  // The service says something meanwhile: stored, but no broker carries it.
  agentSays(visitor, "断网时客服说的");
  settle();
  shoot("outage-failed");
  EXPECT_EQ(rowsReading("断网时客服说的"), 0);

  // The broker is back: the client reconnects on its own back-off and the screen catches up.
  ASSERT_TRUE(service->restartBroker());
  ASSERT_TRUE(waitFor([&] { return kit().mqttConnected(); }, 120s)) << "never reconnected";
  ASSERT_TRUE(waitFor([&] { return rowsReading("断网时客服说的") > 0; }))
      << "what the service sent during the outage never came";
  settle(1500ms);
  EXPECT_EQ(rowsReading("断网时客服说的"), 1);

  // The retry mark sends the failed text, as the same row.
  const std::size_t before = rows();
  EXPECT_EQ(serviceTook("断网时我发的"), 0);
  ASSERT_NO_FATAL_FAILURE(tapRetryOf(mine));
  ASSERT_TRUE(waitFor([&] { return mine->model()->message->deliveryState == DeliveryState::Sent; }))
      << "the retried text never turned sent";
  ASSERT_TRUE(waitFor([&] { return serviceTook("断网时我发的") == 1; }));
  settle(1500ms);
  EXPECT_EQ(rowsReading("断网时我发的"), 1);
  EXPECT_GE(rows(), before) << "the robot may answer; the text is no second row";
  EXPECT_EQ(serviceTook("断网时我发的"), 1);
  shoot("outage-retried");

  // A reopened screen's history holds each of them once.
  nav->setViewControllers({}, false);
  openChat();
  ASSERT_TRUE(waitFor([&] { return rowsReading("断网时我发的") > 0; }));
  settle();
  EXPECT_EQ(rowsReading("断网时我发的"), 1);
  EXPECT_EQ(rowsReading("断网时客服说的"), 1);
}

TEST_F(ChatOutageServiceTest, AFailedTextOutlivesTheScreenAndItsRetryIsOneMessage) {
  const std::string visitor = "reopen-visitor-" + std::to_string(::getpid());
  auto mine = textFailedDuringAnOutage(visitor, QStringLiteral("关掉重开也还在"));
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(mine);

  // The visitor closes the chat and opens it again: the text is back, failed, once.
  nav->setViewControllers({}, false);
  chat.reset();
  settle();
  openChat();
  ASSERT_TRUE(waitFor([&] { return rowsReading("关掉重开也还在") > 0; }))
      << "the failed text was lost with the screen";
  settle();
  EXPECT_EQ(rowsReading("关掉重开也还在"), 1);
  mine = rowReading("关掉重开也还在");
  ASSERT_TRUE(mine);
  EXPECT_EQ(mine->model()->message->deliveryState, DeliveryState::Failed);
  shoot("outage-reopened");

  ASSERT_TRUE(service->restartBroker());
  ASSERT_TRUE(waitFor([&] { return kit().mqttConnected(); }, 120s)) << "never reconnected";
  settle();
  EXPECT_EQ(serviceTook("关掉重开也还在"), 0);
  ASSERT_NO_FATAL_FAILURE(tapRetryOf(mine));
  ASSERT_TRUE(waitFor([&] { return mine->model()->message->deliveryState == DeliveryState::Sent; }))
      << "the retried text never turned sent";
  ASSERT_TRUE(waitFor([&] { return serviceTook("关掉重开也还在") == 1; }));
  settle(1500ms);
  EXPECT_EQ(rowsReading("关掉重开也还在"), 1);
  EXPECT_EQ(serviceTook("关掉重开也还在"), 1);

  // Sent: the next opening shows it once, from the history, and not as failed.
  nav->setViewControllers({}, false);
  chat.reset();
  settle();
  openChat();
  ASSERT_TRUE(waitFor([&] { return rowsReading("关掉重开也还在") > 0; }));
  settle();
  EXPECT_EQ(rowsReading("关掉重开也还在"), 1);
  EXPECT_NE(rowReading("关掉重开也还在")->model()->message->deliveryState, DeliveryState::Failed);
}

TEST_F(ChatOutageServiceTest, ASendWhoseAckWasLostIsPublishedAgainAndKeptOnce) {
  const std::string visitor = "repeat-visitor-" + std::to_string(::getpid());
  ASSERT_NO_FATAL_FAILURE(connectAs(visitor));
  openChat();
  ASSERT_TRUE(waitFor([&] { return chat->isOpenSession(); }));
  ASSERT_TRUE(waitFor([&] { return hasRow(TypeRobotCombination); }));
  settle();
  // The service takes the text but its acknowledgement goes the way of the old connection.
  ASSERT_TRUE(control("drop-acks", Json{{"visitorId", visitor}, {"count", 1}}));
  type(QStringLiteral("回执丢了的"));
  auto row = rowReading("回执丢了的");
  ASSERT_TRUE(row);
  ASSERT_TRUE(waitFor([&] { return serviceTook("回执丢了的") == 1; }));
  settle();
  EXPECT_EQ(row->model()->message->deliveryState, DeliveryState::Sending);

  ASSERT_TRUE(service->killBroker());
  ASSERT_TRUE(waitFor([&] { return !kit().mqttConnected(); }));
  ASSERT_TRUE(service->restartBroker());
  // Published again with the reconnection: the stand-in knows the sender's message UUID,
  // acknowledges it once more and passes nothing on a second time.
  ASSERT_TRUE(
      waitFor([&] { return row->model()->message->deliveryState == DeliveryState::Sent; }, 120s))
      << "the send was never published again";
  settle(1500ms);
  EXPECT_EQ(serviceTook("回执丢了的"), 1);
  EXPECT_EQ(rowsReading("回执丢了的"), 1);
  nav->setViewControllers({}, false);
  openChat();
  ASSERT_TRUE(waitFor([&] { return rowsReading("回执丢了的") > 0; }));
  settle();
  EXPECT_EQ(rowsReading("回执丢了的"), 1) << "the service shows one row for it";
}

}  // namespace
}  // namespace ovra
