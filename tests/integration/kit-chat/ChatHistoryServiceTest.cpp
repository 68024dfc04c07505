// History and recall against the stand-in: the agent withdraws its last message and the row
// becomes the recall notice in place; a second screen for the same visitor gets the
// conversation back as its first history page, the visitor's text on the visitor's side.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "tests/integration/kit-chat/ChatServiceFixture.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;
using platform::Json;

class ChatHistoryServiceTest : public test::ChatServiceFixture {};

TEST_F(ChatHistoryServiceTest, AWithdrawnMessageBecomesTheNoticeAndTheNextScreenPagesTheHistory) {
  const std::string visitor = "history-visitor-" + std::to_string(::getpid());
  ASSERT_NO_FATAL_FAILURE(connectAs(visitor));
  ASSERT_TRUE(control("script", Json{{"closeStyle", "event"}, {"queueMs", 300}}));
  openChat();
  ASSERT_TRUE(waitFor([&] { return chat->isOpenSession(); })) << "visitor-ready never answered";
  ASSERT_TRUE(waitFor([&] { return chat->firstHasGetHistoryListFinish == 0; }));
  ASSERT_TRUE(waitFor([&] { return hasRow(TypeRobotCombination); })) << "no robot answer";

  type(QStringLiteral("转人工"));
  const std::string greeting = "您好，请问有什么可以帮您？";
  ASSERT_TRUE(waitFor([&] { return hasRow(TypeText, greeting); })) << "no agent text";
  // The agent's scripted messages end; the last of them is withdrawn.
  std::size_t before = 0;
  for (int i = 0; i < 20 && rows() != before; ++i) {
    before = rows();
    settle(1500ms);
  }
  ASSERT_EQ(rows(), before) << "the agent kept sending";
  const std::size_t index = before - 1;
  const std::string agentId = chat->dataSource()[index]->model()->message->messageId;
  const std::string agentType = chat->dataSource()[index]->model()->message->type;
  ASSERT_NE(agentType, TypeRevoke);

  ASSERT_TRUE(control("withdraw",
                      Json{{"visitorId", OnlineDataSave::shareOnlineDataSave().getVisitorId()}}));
  ASSERT_TRUE(waitFor([&] { return hasRow(TypeRevoke); })) << "no recall notice";
  EXPECT_EQ(rows(), before);
  const auto& notice = *chat->dataSource()[index]->model()->message;
  EXPECT_EQ(notice.type, TypeRevoke);
  EXPECT_EQ(notice.messageId, agentId);
  EXPECT_EQ(notice.contentText(), "对方撤回了一条消息");
  settle(1200ms);
  shoot("recalled-by-agent");

  // A new screen for the same visitor: the conversation comes back as history.
  openChat();
  ASSERT_TRUE(waitFor([&] { return chat->firstHasGetHistoryListFinish == 0; }));
  ASSERT_TRUE(waitFor([&] { return hasRow(TypeText, "转人工"); })) << "no history rows";
  const auto mine = std::find_if(chat->dataSource().begin(), chat->dataSource().end(), [](auto& r) {
    return r->model()->message->contentText() == "转人工";
  });
  EXPECT_TRUE((*mine)->model()->isSender);
  EXPECT_TRUE(hasRow(TypeText, greeting));
  EXPECT_TRUE(std::none_of(chat->dataSource().begin(), chat->dataSource().end(), [&](auto& r) {
    return r->model()->message->messageId == agentId;
  })) << "the withdrawn message is gone from the history";
  settle(1200ms);
  shoot("history-reopened");
}

// Opened again at once after a message each way: the first page holds both though they came in
// the last second, and each shows once (the live screen's rows and the page's are one message).
TEST_F(ChatHistoryServiceTest, MessagesOfTheLastSecondAreOnTheFirstPageOfAScreenOpenedAtOnce) {
  const std::string visitor = "last-second-visitor-" + std::to_string(::getpid());
  ASSERT_NO_FATAL_FAILURE(connectAs(visitor));
  openChat();
  ASSERT_TRUE(waitFor([&] { return chat->isOpenSession(); })) << "visitor-ready never answered";
  ASSERT_TRUE(waitFor([&] { return chat->firstHasGetHistoryListFinish == 0; }));
  const std::string mine = "刚发出的一句";
  const std::string theirs = "刚收到的回复";
  type(QString::fromStdString(mine));
  ASSERT_TRUE(waitFor([&] {
    const auto row = lastVisitorRow();
    return row && row->model()->message->contentText() == mine &&
           row->model()->message->deliveryState == DeliveryState::Sent;
  })) << "the visitor's text was not acknowledged";
  ASSERT_TRUE(agentSends(1, theirs));
  ASSERT_TRUE(waitFor([&] { return hasRow(TypeText, theirs); })) << "no agent text";

  openChat();
  ASSERT_TRUE(waitFor([&] { return chat->firstHasGetHistoryListFinish == 0; }));
  auto count = [&](const std::string& text) {
    return std::count_if(chat->dataSource().begin(), chat->dataSource().end(),
                         [&](auto& r) { return r->model()->message->contentText() == text; });
  };
  EXPECT_TRUE(waitFor([&] { return count(mine) > 0 && count(theirs) > 0; }, 10s))
      << "the last second's messages are missing from the first page";
  settle(1500ms);
  EXPECT_EQ(count(mine), 1);
  EXPECT_EQ(count(theirs), 1);
  const auto reply =
      std::find_if(chat->dataSource().begin(), chat->dataSource().end(),
                   [&](auto& r) { return r->model()->message->contentText() == theirs; });
  if (reply != chat->dataSource().end()) {
    chat->tableView()->scrollToRowAtIndexPath(
        platform::IndexPath::forRow(static_cast<int>(reply - chat->dataSource().begin()), 0),
        platform::TableViewScrollPosition::Middle, false);
  }
  settle();
  shoot("history-reopened-at-once");
}

}  // namespace
}  // namespace ovra
