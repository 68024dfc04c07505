// Rows arriving in the open conversation: each joins the table by itself, so what one costs does
// not grow with the rows already there, and past the rows the screen keeps the oldest are left
// to the history (the next pull asks for what is before the oldest row kept) while what the
// table shows stays where it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "OvraClientKit/Base/OvraBaseTableView.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/ViewController/OvraCustomerChatVC.h"
#include "tests/support/net/HeldHttp.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/kit-chat/ChatCellFixtures.h"
#include "tests/ui/kit-rows/RowFixtures.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;

constexpr std::int64_t kFirstTime = 1'800'000'000'000;  // ms

class ChatArrivingRowsTest : public test::HeightCountingChatTest {
 protected:
  // Arriving text number n, sent n seconds after the first.
  void arrive(int n) {
    auto a = test::rowArgs(TypeText, "第" + std::to_string(n) + "条", false);
    a.msgId = "flood-" + std::to_string(n);
    a.sendTime = static_cast<double>(kFirstTime + std::int64_t{n} * 1000);
    auto row = test::row(a);
    chat->addObject(row, false, false);
    chat->messageReceiveSucced(row);
  }
  static std::string textOf(const KoxMessageFrame& row) {
    return row.model()->message->contentText();
  }
  std::string topShownText() {
    ui.layout();
    const auto paths = chat->tableView()->indexPathsForVisibleRows();
    if (paths.empty()) return {};
    return textOf(*chat->dataSource().at(static_cast<std::size_t>(paths.front().row)));
  }
};

TEST_F(ChatArrivingRowsTest, AnArrivingRowCostsTheSameHoweverManyRowsThereAre) {
  int n = 0;
  for (const int rowsThere : {10, 1000}) {
    SCOPED_TRACE(rowsThere);
    while (static_cast<int>(chat->dataSource().size()) < rowsThere) arrive(n++);
    ui.advance(1s);
    ui.layout();
    chat->heightsAsked = 0;
    arrive(n++);
    EXPECT_EQ(chat->heightsAsked, 1) << "only the new row is measured";
    EXPECT_EQ(chat->tableView()->numberOfRowsInSection(0),
              static_cast<int>(chat->dataSource().size()));
  }
  // The screen still follows the conversation to its newest row.
  ui.advance(1s);
  ui.layout();
  const auto paths = chat->tableView()->indexPathsForVisibleRows();
  ASSERT_FALSE(paths.empty());
  EXPECT_EQ(static_cast<std::size_t>(paths.back().row), chat->dataSource().size() - 1);
}

TEST_F(ChatArrivingRowsTest, PastTheRowsKeptTheOldestAreLeftToTheHistory) {
  constexpr int kept = static_cast<int>(OvraCustomerChatVC::kRowsKept);
  constexpr int batch = static_cast<int>(OvraCustomerChatVC::kRowsLeftAtOnce);
  int n = 0;
  while (n < kept + batch) arrive(n++);
  EXPECT_EQ(chat->dataSource().size(), static_cast<std::size_t>(kept + batch)) << "not yet";
  ui.advance(1s);
  const std::string shownBefore = topShownText();
  ASSERT_FALSE(shownBefore.empty());

  arrive(n++);
  ASSERT_EQ(chat->dataSource().size(), static_cast<std::size_t>(kept));
  EXPECT_EQ(chat->tableView()->numberOfRowsInSection(0), kept);
  // The newest rows stay, in their order.
  const int firstKept = n - kept;
  EXPECT_EQ(textOf(*chat->dataSource().front()), "第" + std::to_string(firstKept) + "条");
  EXPECT_EQ(textOf(*chat->dataSource().back()), "第" + std::to_string(n - 1) + "条");
  EXPECT_EQ(topShownText(), shownBefore) << "what the table showed moved";

  // A pull pages in what is before the oldest row kept (the pull asks with lastTime()).
  EXPECT_EQ(chat->lastTime(), std::to_string(kFirstTime + std::int64_t{firstKept} * 1000));
  const int asked = http.count(test::kHistoryPath);
  chat->loadMore();
  ui.drain();
  ASSERT_EQ(http.count(test::kHistoryPath), asked + 1);

  // The next batch goes only once as many more have arrived.
  arrive(n++);
  EXPECT_EQ(chat->dataSource().size(), static_cast<std::size_t>(kept + 1));
}

}  // namespace
}  // namespace ovra
