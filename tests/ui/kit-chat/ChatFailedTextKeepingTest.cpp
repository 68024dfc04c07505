// What the conversation screen keeps of a text whose send failed, offline, on the virtual clock:
// a host's text that is not UTF-8 fails as any text and is kept as the send carries it, and a
// text the store could not write (a full disk) is written down and not shown again after a
// reopen, whether it failed on its first send or on a retry.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "OvraClientKit/Base/OvraBaseTableView.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageBaseCell.h"
#include "OvraClientKit/Chat/ViewController/OvraCustomerChatVC.h"
#include "OvraClientKit/Src/OvraClientKit.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "tests/support/foundation/FileSizeLimit.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/kit-chat/ChatCellFixtures.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;

class ChatFailedTextKeepingTest : public ::testing::Test {
 protected:
  void SetUp() override { test::prepareChatScreen(http); }
  void TearDown() override {
    platform::Log::setSink({});
    closeScreen();
    OvraClientKit::sharedOvraKit().resetForTesting();
    test::clearCellHooks();
    platform::HttpClient::setShared(nullptr);
  }
  // The screen opened without a connection: every text send fails at once.
  void openOffline() {
    chat = std::make_shared<OvraCustomerChatVC>();
    nav = test::pushChat(ui, chat);
    http.answer(test::kHistoryPath, platform::Json::array());
    ui.drain();
    ui.layout();
  }
  void closeScreen() {
    if (nav) nav->setViewControllers({}, false);
    chat.reset();
    nav.reset();
    ui.drain();
  }
  std::vector<std::string> rowTexts() const {
    std::vector<std::string> out;
    for (const auto& r : chat->dataSource()) out.push_back(r->model()->message->contentText());
    return out;
  }
  DeliveryState lastState() const {
    return chat->dataSource().back()->model()->message->deliveryState;
  }
  // The visitor's finger on the retry mark of the last row; false when it shows none.
  bool retryLastRow() {
    return test::tapRetryMark(*chat, ui, static_cast<int>(chat->dataSource().size()) - 1);
  }
  int logLines(const std::string& part) const {
    int n = 0;
    for (const auto& line : logged) n += line.find(part) != std::string::npos;
    return n;
  }
  void captureLog() {
    logged.clear();
    platform::Log::setSink([this](const platform::LogRecord& r) { logged.push_back(r.message); });
  }

  test::UiTestDriver ui;
  test::ScopedSandbox sandbox;
  test::PagedHttp http;
  std::shared_ptr<platform::NavigationController> nav;
  std::shared_ptr<OvraCustomerChatVC> chat;
  std::vector<std::string> logged;
};

// A host hands the screen's public send a GBK string (and one cut short) while offline: the
// call returns, the row fails as any text, and after a reopen it is back as the send's JSON
// carries it, bad sequences as U+FFFD.
TEST_F(ChatFailedTextKeepingTest, AHostsTextThatIsNotUtf8FailsAndIsKeptAsTheSendCarriesIt) {
  const std::string gbk = "\xC4\xE3\xBA\xC3 GBK";  // 你好 in GBK
  const std::string cut = "订单\xE5\xA5";
  openOffline();
  captureLog();
  for (const std::string& text : {gbk, cut}) {
    EXPECT_NO_THROW(chat->sendTextMessagewithText(text));
    ui.drain();
    EXPECT_EQ(lastState(), DeliveryState::Failed);
  }
  EXPECT_EQ(logLines("keeping a failed text failed"), 0);
  ui.advance(1s);
  EXPECT_TRUE(ui.saveScreenshot("chat", "failed-text-not-utf8"));

  closeScreen();
  openOffline();
  // Each of its three bad sequences (C4, E3 BA, C3) is one U+FFFD.
  const std::string replaced = "\xEF\xBF\xBD";
  ASSERT_EQ(rowTexts(),
            (std::vector<std::string>{replaced + replaced + replaced + " GBK", "订单" + replaced}));
  EXPECT_EQ(lastState(), DeliveryState::Failed);
  // Its retry goes as the text the row shows.
  bool retried = false;
  EXPECT_NO_THROW(retried = retryLastRow());
  EXPECT_TRUE(retried) << "no retry mark on the row";
  EXPECT_EQ(lastState(), DeliveryState::Failed);
}

// A full disk: the failed text cannot be kept, the sender writes that down and the row keeps
// its retry mark for this screen only, as any text not kept; nothing comes back after a
// reopen. Its retry the same; the text kept before the disk filled stays kept.
TEST_F(ChatFailedTextKeepingTest, ATextTheStoreCouldNotWriteIsWrittenDownAndNotShownAgain) {
  openOffline();
  chat->sendTextMessagewithText("磁盘满以前的");
  ui.drain();
  ASSERT_EQ(lastState(), DeliveryState::Failed);
  captureLog();
  // Only the calls run while the disk is full: a test's own output may go to a file too.
  DeliveryState failedFirst = DeliveryState::Sent, failedRetry = DeliveryState::Sent;
  int notKeptFirst = 0;
  bool retried = false;
  {
    test::ScopedFileSizeLimit full(16);
    ASSERT_TRUE(full.ok());
    chat->sendTextMessagewithText("磁盘满时发的");
    ui.drain();
    failedFirst = lastState();
    notKeptFirst = logLines("keeping a failed text failed");
    retried = retryLastRow();
    failedRetry = lastState();
  }
  EXPECT_EQ(failedFirst, DeliveryState::Failed);
  EXPECT_EQ(notKeptFirst, 1) << "the sender says it was not kept";
  EXPECT_TRUE(retried) << "no retry mark on the row";
  EXPECT_EQ(failedRetry, DeliveryState::Failed);
  EXPECT_EQ(logLines("keeping a failed text failed"), 2) << "its retry was not kept either";
  EXPECT_EQ(rowTexts(), (std::vector<std::string>{"磁盘满以前的", "磁盘满时发的"}));

  closeScreen();
  openOffline();
  ASSERT_EQ(rowTexts(), std::vector<std::string>{"磁盘满以前的"});
  EXPECT_EQ(lastState(), DeliveryState::Failed);
}

}  // namespace
}  // namespace ovra
