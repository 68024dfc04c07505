// What a whole chat visit writes to the log: connect, the robot, a typed text, the agent with
// every kind of row the stand-in sends (texts, rich text, pictures, a file card, a voice, a
// video, tags, an order card), each row shown, the survey at the end, and the history of a
// second screen. A field read as JSON that holds none writes a parse failure per row update;
// a control string taken for a chat message writes a format error per connect.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/foundation/Log.h"
#include "tests/integration/kit-chat/ChatServiceFixture.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;
using platform::Json;

class ChatVisitLogServiceTest : public test::ChatServiceFixture {
 protected:
  // Shows every row once, top to bottom, so each cell is configured for it.
  void showEveryRow() {
    for (std::size_t i = 0; i < rows(); ++i) {
      chat->tableView()->scrollToRowAtIndexPath(platform::IndexPath::forRow(static_cast<int>(i), 0),
                                                platform::TableViewScrollPosition::Middle, false);
      window->layoutIfNeeded();
      settle(20ms);
    }
  }
  int linesWith(const platform::LogCapture& capture, const std::string& text) const {
    int n = 0;
    for (const auto& record : capture.records()) {
      n += record.text.find(text) != std::string::npos;
    }
    return n;
  }
};

TEST_F(ChatVisitLogServiceTest, AVisitLogsNoJsonParseOrFormatFailure) {
  platform::LogCapture capture;
  const std::string visitor = "log-visitor-" + std::to_string(::getpid());
  ASSERT_NO_FATAL_FAILURE(connectAs(visitor));
  ASSERT_TRUE(control("script", Json{{"closeStyle", "investigation"}, {"queueMs", 200}}));

  openChat();
  ASSERT_TRUE(waitFor([&] { return hasRow(TypeRobotCombination); })) << "no robot answer";
  type(QStringLiteral("你好"));
  ASSERT_TRUE(waitFor([&] {
    const auto mine = lastVisitorRow();
    return mine && mine->model()->message->deliveryState == DeliveryState::Sent;
  }));
  type(QStringLiteral("转人工"));
  ASSERT_TRUE(waitFor([&] { return hasRow(TypeCommodityCardDetails); }, 30s))
      << "the agent's rows never ended with the order card";
  settle();
  showEveryRow();

  chat->closeChatActon();
  ASSERT_TRUE(waitFor([&] { return hasRow(TypeInvestigation); })) << "no survey";
  settle();
  showEveryRow();

  // A second screen pages the history of the visit.
  openChat();
  ASSERT_TRUE(waitFor([&] { return rows() > 10; })) << "no history";
  settle();
  showEveryRow();

  ASSERT_GT(linesWith(capture, "KoxKitDebug"), 0) << "the kit's debug lines were captured";
  EXPECT_EQ(linesWith(capture, "json解析失败"), 0);
  EXPECT_EQ(linesWith(capture, "接收消息的格式不正确"), 0);
}

}  // namespace
}  // namespace ovra
