// The conversation's end in view as an agent's tall picture takes its real size, against the
// stand-in and the real broker: the stand-in holds the picture back until the chat has
// scrolled to it, so the row grows under a chat already at its end (the newest row and a text
// sent right after the picture stay above the input bar), and under a visitor who scrolled up
// (the row they read stays where it is).
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/ui/TableView.h"
#include "tests/integration/kit-chat/ChatServiceFixture.h"
#include "tests/support/media/ImageFixtures.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;
using platform::Json;
namespace fx = test::fixtures;

class ChatEndInViewServiceTest : public test::ChatServiceFixture {
 protected:
  void SetUp() override {
    ChatServiceFixture::SetUp();
    visitor = "end-in-view-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }
  std::shared_ptr<KoxMessageFrame> lastOf(std::string_view kind) const {
    for (auto it = chat->dataSource().rbegin(); it != chat->dataSource().rend(); ++it) {
      if ((*it)->model()->message->type == kind) return *it;
    }
    return nullptr;
  }
  bool atEnd() {
    window->layoutIfNeeded();
    auto* t = chat->tableView();
    return t->contentOffset().y() >= t->maximumContentOffset().y() - 1;
  }
  double screenY(const std::shared_ptr<KoxMessageFrame>& row) {
    window->layoutIfNeeded();
    auto* t = chat->tableView();
    return t->rectForRowAtIndexPath(platform::IndexPath::forRow(indexOf(row), 0)).y() -
           t->contentOffset().y();
  }
  // An open chat at its end, with enough rows to fill the screen.
  void openFullChat() {
    ASSERT_NO_FATAL_FAILURE(connectAs(visitor));
    openChat();
    ASSERT_TRUE(waitFor([&] { return chat->isOpenSession(); })) << "visitor-ready never answered";
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(agentSends(1, "早先的消息 " + std::to_string(i)));
    ASSERT_TRUE(waitFor([&] { return hasRow(TypeText, "早先的消息 9"); }));
    ASSERT_TRUE(waitFor([&] { return atEnd() && rowInView(chat->dataSource().back()); }));
  }

  std::string visitor;
};

TEST_F(ChatEndInViewServiceTest, ATallPictureKeepsTheNewestRowsAboveTheInputBar) {
  ASSERT_TRUE(putFile("tall-photo", fx::jpeg(fx::quadrants(1000, 1500), 85), "image/jpeg"));
  ASSERT_NO_FATAL_FAILURE(openFullChat());
  // The picture comes once the chat has scrolled to its row: it grows under a chat at its end.
  ASSERT_TRUE(
      control("delay", Json{{"endpoint", "api/app/message/file"}, {"ms", 2500}, {"count", 1}}));
  ASSERT_TRUE(pushPicture("tall-photo"));
  ASSERT_TRUE(waitFor([&] { return lastOf(TypePic) != nullptr; }));
  const auto picture = lastOf(TypePic);
  settle(300ms);
  type(QStringLiteral("看到了"));
  ASSERT_TRUE(waitFor([&] { return picture->model()->picHeight == 1500; }))
      << "the picture never came";
  const auto sent = lastVisitorRow();
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->model()->message->contentText(), "看到了");
  // Whatever came after (the robot's answer), the newest row, the text and the picture show.
  EXPECT_TRUE(waitFor(
      [&] { return rowInView(chat->dataSource().back()) && rowInView(sent) && rowInView(picture); },
      20s))
      << "the newest rows hid below the input bar";
  EXPECT_TRUE(waitFor([&] { return showsPicture(picture); }, 60s)) << "the picture never drew";
  EXPECT_TRUE(rowInView(chat->dataSource().back()));
  shoot("tall-picture-live-at-end");
}

TEST_F(ChatEndInViewServiceTest, ScrolledUpTheRowReadStaysWhereItIsAsAPictureAboveItGrows) {
  ASSERT_TRUE(putFile("tall-above", fx::jpeg(fx::quadrants(1000, 1500), 85), "image/jpeg"));
  ASSERT_NO_FATAL_FAILURE(openFullChat());
  ASSERT_TRUE(
      control("delay", Json{{"endpoint", "api/app/message/file"}, {"ms", 4000}, {"count", 1}}));
  ASSERT_TRUE(pushPicture("tall-above"));
  for (int i = 0; i < 16; ++i) ASSERT_TRUE(agentSends(1, "后来的消息 " + std::to_string(i)));
  ASSERT_TRUE(waitFor([&] { return hasRow(TypeText, "后来的消息 15"); }));
  ASSERT_TRUE(waitFor([&] { return atEnd(); }));
  const auto picture = lastOf(TypePic);
  ASSERT_NE(picture, nullptr);
  ASSERT_NE(picture->model()->picHeight, 1500) << "held back by the stand-in";
  // The visitor scrolls up to the picture (its fetch starts), then down to read the row two
  // below it, with the picture above the screen.
  auto* table = chat->tableView();
  const auto& all = chat->dataSource();
  const int at = indexOf(picture);
  table->scrollToRowAtIndexPath(platform::IndexPath::forRow(at, 0),
                                platform::TableViewScrollPosition::Middle, false);
  window->layoutIfNeeded();
  ASSERT_TRUE(
      waitFor([&] { return chat->hasDownloadOperation(picture->model()->message->messageId); }));
  const auto read = all.at(static_cast<std::size_t>(at) + 2);
  table->setContentOffset(QPointF(0, table->contentOffset().y() + screenY(read)), false);
  const double before = screenY(read);
  ASSERT_NEAR(before, 0, 0.5);
  ASSERT_FALSE(atEnd()) << "scrolled up, with rows below the screen";
  ASSERT_TRUE(waitFor([&] { return picture->model()->picHeight == 1500; }, 30s))
      << "the picture never came";
  settle(500ms);
  EXPECT_NEAR(screenY(read), before, 0.5) << "the row read moved as the picture above it grew";
  shoot("tall-picture-live-scrolled-up");
}

}  // namespace
}  // namespace ovra
