// The conversation screen end to end: pushed while connected it opens the session and
// announces the visitor; the scripted robot answers; a typed text spins while the acks are
// held and turns sent on release; "转人工" queues and bridges an agent; the close event shows
// the banner and the banner re-opens; after disconnect a send fails with the retry button.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/integration/kit-chat/ChatServiceFixture.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;
using platform::Json;

class ChatConversationServiceTest : public test::ChatServiceFixture {};

TEST_F(ChatConversationServiceTest, RobotQueueAgentCloseReopenAndAFailedSend) {
  const std::string visitor = "chat-visitor-" + std::to_string(::getpid());
  ASSERT_NO_FATAL_FAILURE(connectAs(visitor));
  // The queue lasts long enough for the table to scroll to the queue rows before the agent.
  ASSERT_TRUE(control("script", Json{{"closeStyle", "event"}, {"queueMs", 1500}}));

  openChat();
  shoot("opened");
  ASSERT_FALSE(chat->statuses.empty());
  EXPECT_EQ(chat->statuses.front(), 0);

  // Session open and the robot's bridge and answer.
  ASSERT_TRUE(waitFor([&] { return chat->isOpenSession(); })) << "visitor-ready never answered";
  ASSERT_TRUE(waitFor([&] { return hasRow(TypeRobotCombination); })) << "no robot answer";
  // The answer may come with the first history page, ahead of the bridge event the service
  // sent before it (events are not kept in the history).
  ASSERT_TRUE(waitFor([&] { return chat->statuses.size() >= 2; })) << "no robot bridge";
  EXPECT_EQ(chat->statuses, (std::vector<std::int64_t>{0, 1}));
  EXPECT_EQ(chat->title(), QStringLiteral("智能助手小欧"));
  settle();
  shoot("robot");

  // A text spins while its ack is held, turns sent on release, and the robot answers it.
  const auto robotRows = [&] {
    return std::count_if(chat->dataSource().begin(), chat->dataSource().end(), [](const auto& r) {
      return r->model()->message->type == TypeRobotCombination;
    });
  };
  const auto answered = robotRows();
  ASSERT_TRUE(control("delay-acks", Json{{"hold", true}, {"count", 1}}));
  type(QStringLiteral("你好"));
  auto mine = lastVisitorRow();
  ASSERT_TRUE(mine);
  EXPECT_EQ(mine->model()->message->contentText(), "你好");
  EXPECT_EQ(mine->model()->message->deliveryState, DeliveryState::Sending);
  settle();
  shoot("text-sending");
  ASSERT_TRUE(control("release-acks", Json::object()));
  ASSERT_TRUE(
      waitFor([&] { return mine->model()->message->deliveryState == DeliveryState::Sent; }));
  ASSERT_TRUE(waitFor([&] { return robotRows() > answered; })) << "the robot did not answer";
  settle();
  shoot("text-sent");

  // A blank text: the HUD and nothing else.
  const std::size_t before = rows();
  type(QStringLiteral("   "));
  EXPECT_EQ(rows(), before);
  EXPECT_EQ(platform::Hud::visibleCount(&window->rootView()), 1);
  // The shot once the bubble has faded in, so that it shows its text.
  ASSERT_TRUE(waitFor([&] {
    for (platform::View* v : window->rootView().subviews()) {
      if (v->backgroundColor() == QColor(51, 51, 51) && v->presentationAlpha() == 1.0) return true;
    }
    return false;
  })) << "the text HUD never faded in";
  shoot("blank-hud");
  settle(2500ms);

  // Queue, then the agent with the custom title and the welcome rows.
  type(QStringLiteral("转人工"));
  ASSERT_TRUE(waitFor([&] { return hasRow(TypeEventQueue); })) << "no queue row";
  settle(800ms);
  EXPECT_NE(chat->statuses.back(), 2) << "the agent came before the queued picture";
  shoot("queued");
  ASSERT_TRUE(waitFor([&] { return chat->statuses.back() == 2; })) << "no agent";
  ASSERT_TRUE(waitFor([&] { return hasRow(TypeText, "您好，请问有什么可以帮您？"); }));
  EXPECT_TRUE(hasRow(HuvRichText));
  EXPECT_EQ(chat->title(), QString());  // the saved custom title: the host set none
  settle(1500ms);
  shoot("agent");

  // The visitor ends the chat: a closing event, the banner, the input hidden, the table cut.
  chat->closeChatActon();
  EXPECT_FALSE(chat->isOpenSession());
  ASSERT_TRUE(waitFor([&] { return !chat->chatCloseView()->isHidden(); })) << "no close event";
  EXPECT_TRUE(chat->chatBoxVC()->view()->isHidden());
  EXPECT_EQ(chat->tableView()->frame().height(), chat->chatCloseView()->frame().y());
  EXPECT_TRUE(hasRow(TypeSystem));
  settle(1200ms);
  shoot("closed");
  const std::size_t closedRows = rows();
  type(QStringLiteral("关闭后不发送"));
  EXPECT_EQ(rows(), closedRows);

  // The banner's button opens the session again.
  platform::Button* reopen = nullptr;
  for (platform::View* v : chat->chatCloseView()->subviews()) {
    if (auto* b = dynamic_cast<platform::Button*>(v)) reopen = b;
  }
  ASSERT_TRUE(reopen);
  tap(reopen);
  ASSERT_TRUE(waitFor([&] { return chat->chatCloseView()->isHidden(); })) << "not re-opened";
  EXPECT_FALSE(chat->chatBoxVC()->view()->isHidden());
  settle();
  shoot("reopened");

  // After disconnect a send fails and shows the retry button.
  bool down = false;
  kit().disconnect(
      std::nullopt, [&] { down = true; }, [&](std::int64_t, const std::string&) { down = true; });
  ASSERT_TRUE(waitFor([&] { return down; }));
  type(QStringLiteral("断开以后"));
  auto failed = lastVisitorRow();
  ASSERT_TRUE(failed);
  ASSERT_TRUE(
      waitFor([&] { return failed->model()->message->deliveryState == DeliveryState::Failed; }));
  settle();
  shoot("text-failed");
}

}  // namespace
}  // namespace ovra
