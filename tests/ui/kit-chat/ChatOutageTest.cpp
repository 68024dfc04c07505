// The conversation screen on a shaky connection, on the virtual clock with requests held by
// the test: the retry mark sends the same row again (a text, or media whose file is still
// there), and after a reconnection the history brings what the screen missed, each record
// once, at the bottom and in order; a failed text, up to the longest the input box sends,
// outlives the screen until it is sent.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "OvraClientKit/Base/OvraBaseTableView.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Tool/SWEmotion/SWTextAttachment.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageBaseCell.h"
#include "OvraClientKit/Chat/View/chatBox/NoxChatBox.h"
#include "OvraClientKit/Chat/View/chatBox/NoxFaceManager.h"
#include "OvraClientKit/Chat/ViewController/KoxChatBoxViewController.h"
#include "OvraClientKit/Chat/ViewController/OvraChatMediaSender.h"
#include "OvraClientKit/Chat/ViewController/OvraCustomerChatVC.h"
#include "OvraClientKit/Src/OvraClientKit.h"
#include "OvraClientKit/ThirdLibs/Category/UITextView/TextViewYodEmotion.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/TextMessage.h"
#include "OvraClientLib/Src/KoxClient.h"
#include "OvraClientLib/Src/Message/KoxTextMessage.h"
#include "OvraClientLib/Src/Message/OvraMessage.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Loose.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AttributedString.h"
#include "platform/ui/Button.h"
#include "platform/ui/Hud.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextView.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/kit-chat/ChatCellFixtures.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;
using platform::Json;
namespace fs = std::filesystem;

const std::string kVoiceUpload = "/api/app/message/voice";
constexpr std::int64_t kT0 = 1765800000000;  // a record time in December 2025

Json record(const std::string& id, const std::string& text, std::int64_t time,
            const std::string& senderType = "1") {
  return Json{{"uniqueId", id},
              {"messageType", "1"},
              {"senderType", senderType},
              {"content", text},
              {"createTime", std::to_string(time)},
              {"sender", senderType == "2" ? "visitor-1" : "agent-7"},
              {"visitorId", "visitor-1"}};
}

class ChatOutageTest : public ::testing::Test {
 protected:
  void SetUp() override { test::prepareChatScreen(http); }
  void TearDown() override {
    if (nav) nav->setViewControllers({}, false);
    chat.reset();
    nav.reset();
    ui.drain();
    OvraClientKit::sharedOvraKit().resetForTesting();
    test::clearCellHooks();
    platform::HttpClient::setShared(nullptr);
  }
  void push(bool connected, const Json& firstPage = Json::array()) {
    if (connected) OvraClientKit::sharedOvraKit().onConnected();
    chat = std::make_shared<OvraCustomerChatVC>();
    nav = test::pushChat(ui, chat);
    http.answer(test::kHistoryPath, firstPage);
    ui.drain();
    ui.layout();
  }
  std::string wav(const std::string& name) {
    const fs::path p = sandbox.path() / name;
    std::ofstream(p, std::ios::binary) << std::string(4000, 'x');
    return p.string();
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const auto& r : chat->dataSource()) out.push_back(r->model()->message->contentText());
    return out;
  }
  static DeliveryState state(const std::shared_ptr<KoxMessageFrame>& row) {
    return row->model()->message->deliveryState;
  }
  // The visitor's finger on the retry mark of the table's row at index.
  void tapRetry(int index) {
    ASSERT_TRUE(test::tapRetryMark(*chat, ui, index)) << "no retry mark on the row";
  }
  // The connection goes and comes back, as the messaging client reports it.
  void reconnect() {
    auto& kit = OvraClientKit::sharedOvraKit();
    kit.onDisConnected();
    kit.onReConnected();
    ui.drain();
  }
  void receive(const std::string& id, const std::string& text, std::int64_t time) {
    auto content = TextMessage::initMessageWithContent(Json{{"content", text}}.dump());
    auto m = std::make_shared<OvraMessage>("uuid-" + id, id, "TextMessage", "agent-7", "visitor-1",
                                           content, 3, 2, static_cast<double>(time));
    platform::NotificationCenter::defaultCenter().post(kKoxMessageReceivedNotification, m);
    ui.drain();
    // The read receipt each message sends is answered: the next one is not held behind it.
    while (!http.pending("visitor_read_receipt").empty())
      http.answer("visitor_read_receipt", Json::object());
  }

  test::UiTestDriver ui;
  test::ScopedSandbox sandbox;
  test::PagedHttp http;
  std::shared_ptr<platform::NavigationController> nav;
  std::shared_ptr<OvraCustomerChatVC> chat;
};

TEST_F(ChatOutageTest, TheRetryMarkSendsTheSameRowAgainThroughSendingToSent) {
  push(true);
  chat->chatBoxViewControllerSendVoiceMessage(*chat->chatBoxVC(), wav("a.wav"));
  ASSERT_EQ(chat->dataSource().size(), 1u);
  const auto row = chat->dataSource().back();
  http.answer(kVoiceUpload, Json::object(), 500);
  ui.drain();
  ASSERT_EQ(state(row), DeliveryState::Failed);
  ui.advance(1s);
  EXPECT_TRUE(ui.saveScreenshot("chat", "send-failed"));

  tapRetry(0);
  EXPECT_EQ(state(row), DeliveryState::Sending);
  ASSERT_EQ(http.pending(kVoiceUpload).size(), 1u) << "one upload again";
  http.answer(kVoiceUpload, Json::object());
  ui.drain();
  EXPECT_EQ(state(row), DeliveryState::Sent);
  ASSERT_EQ(chat->dataSource().size(), 1u) << "one row, never two";
  EXPECT_EQ(chat->dataSource().back(), row);
  EXPECT_EQ(row->model()->message->messageId.substr(13), "-0") << "the upload's id";
  ui.advance(1s);
  EXPECT_TRUE(ui.saveScreenshot("chat", "send-retried"));
}

TEST_F(ChatOutageTest, ARetryWhoseFileIsGoneSaysSoAndKeepsTheMark) {
  push(true);
  const std::string path = wav("gone.wav");
  chat->chatBoxViewControllerSendVoiceMessage(*chat->chatBoxVC(), path);
  http.answer(kVoiceUpload, Json::object(), 500);
  ui.drain();
  fs::remove(path);
  tapRetry(0);
  EXPECT_TRUE(http.pending(kVoiceUpload).empty());
  EXPECT_EQ(state(chat->dataSource().back()), DeliveryState::Failed);
  EXPECT_EQ(platform::Hud::visibleCount(&ui.root()), 1);
  EXPECT_NE(ui.dump().find(OvraChatMediaSender::kFileGoneText), std::string::npos);
}

TEST_F(ChatOutageTest, ATextRetryWhileStillDisconnectedFailsAgainAsTheSameRow) {
  // Each send's one outcome is written down: the library refuses it at once (4004).
  int refusals = 0;
  platform::Log::setSink([&](const platform::LogRecord& r) {
    refusals += r.message.find("sending a text failed (4004)") != std::string::npos;
  });
  push(false);
  chat->sendTextMessagewithText("断网时发的");
  ASSERT_EQ(chat->dataSource().size(), 1u);
  const auto row = chat->dataSource().back();
  ASSERT_EQ(state(row), DeliveryState::Failed) << "not connected: failed at once";
  EXPECT_EQ(refusals, 1);
  tapRetry(0);
  EXPECT_EQ(refusals, 2) << "the retry asked again";
  platform::Log::setSink({});
  EXPECT_EQ(state(row), DeliveryState::Failed);
  EXPECT_EQ(texts(), std::vector<std::string>{"断网时发的"});
  // Nothing goes into a closed conversation: the mark stays until it is re-opened.
  chat->chatCloseView()->setHidden(false);
  chat->retrySend(row);
  EXPECT_EQ(state(row), DeliveryState::Failed);
  EXPECT_EQ(chat->dataSource().size(), 1u);
}

// Nothing typed is lost with the screen: a failed text comes back as its failed row when the
// chat opens again, and goes from the store once the service acknowledges its first UUID.
TEST_F(ChatOutageTest, AFailedTextSurvivesAReopenAndLeavesWithItsAcknowledgement) {
  push(false);
  chat->sendTextMessagewithText("关掉以前没发出去的");
  ASSERT_EQ(chat->dataSource().size(), 1u);
  const std::string uuid = chat->dataSource().back()->model()->message->fileKey;
  ASSERT_FALSE(uuid.empty());
  ASSERT_EQ(state(chat->dataSource().back()), DeliveryState::Failed);

  auto reopen = [&] {
    nav->setViewControllers({}, false);
    chat.reset();
    nav.reset();
    ui.drain();
    push(false);
  };
  reopen();
  ASSERT_EQ(texts(), std::vector<std::string>{"关掉以前没发出去的"});
  auto row = chat->dataSource().back();
  EXPECT_EQ(state(row), DeliveryState::Failed);
  EXPECT_EQ(row->model()->message->fileKey, uuid) << "it keeps its first UUID";
  EXPECT_TRUE(row->model()->isSender);
  ui.advance(1s);
  EXPECT_TRUE(ui.saveScreenshot("chat", "failed-text-reopened"));

  // Still disconnected: the retry fails again as the same row, and it is kept once.
  tapRetry(0);
  EXPECT_EQ(state(row), DeliveryState::Failed);
  reopen();
  ASSERT_EQ(texts(), std::vector<std::string>{"关掉以前没发出去的"}) << "kept once";
  row = chat->dataSource().back();

  // The client acknowledges that UUID (the retry went out after all): sent, and not restored.
  auto acked = std::make_shared<OvraMessage>(uuid, "m-acked", "text", "visitor-1", "endpoint-1",
                                             std::make_shared<KoxTextMessage>("关掉以前没发出去的"),
                                             3, 2, static_cast<double>(kT0));
  platform::NotificationCenter::defaultCenter().post(KoxMessageUpdateChatUIFromLibNotification,
                                                     acked);
  ui.drain();
  EXPECT_EQ(state(row), DeliveryState::Sent);
  reopen();
  EXPECT_TRUE(texts().empty()) << "a sent text is not shown again as failed";
}

// The longest text the input box sends is all pictures at its limit, each sent as its longest
// code: it fails offline, is kept, and is back after a reopen. A text from elsewhere past what
// the store keeps is written down.
TEST_F(ChatOutageTest, TheLongestTextTheBoxCanSendSurvivesAReopen) {
  // The longest code of the live catalogue, the one the box turns into pictures.
  std::string code;
  const auto catalogue = NoxFaceManager::customEmotion();
  ASSERT_TRUE(catalogue);
  for (const auto& record : *catalogue) {
    if (QString::fromStdString(record->face_name).toUcs4().size() >
        QString::fromStdString(code).toUcs4().size()) {
      code = record->face_name;
    }
  }
  ASSERT_EQ(static_cast<std::size_t>(QString::fromStdString(code).toUcs4().size()),
            NoxFaceManager::longestFaceName());
  std::string longest;
  for (std::size_t i = 0; i < NoxChatBox::kMaxLength; ++i) longest += code;

  push(false);
  auto* textView = chat->chatBoxVC()->textView();
  // One picture more than the box holds, as the emoji board puts them in.
  platform::TextAttributes font;
  font.font = textView->font();
  platform::AttributedString pictures;
  const auto picture = platform::AttributedString::withAttachment(
      SWTextAttachment::make(code, textView->font()), font);
  for (std::size_t i = 0; i <= NoxChatBox::kMaxLength; ++i) pictures.append(picture);
  textView->setAttributedText(pictures);
  sendSystemMessage(*textView);
  ui.drain();
  ASSERT_EQ(textView->length(), NoxChatBox::kMaxLength) << "the box holds as many pictures";
  ASSERT_TRUE(textView->becomeFirstResponder());
  ui.pressKey(Qt::Key_Return);
  ui.drain();
  ASSERT_EQ(texts().size(), 1u);
  ASSERT_TRUE(texts().front() == longest) << "sent as the codes of its pictures";
  ASSERT_EQ(state(chat->dataSource().back()), DeliveryState::Failed);

  nav->setViewControllers({}, false);
  chat.reset();
  nav.reset();
  ui.drain();
  push(false);
  ASSERT_EQ(texts().size(), 1u);
  EXPECT_TRUE(texts().front() == longest) << "kept whole";
  EXPECT_EQ(state(chat->dataSource().back()), DeliveryState::Failed);
  ui.advance(1s);
  EXPECT_TRUE(ui.saveScreenshot("chat", "failed-longest-text-reopened"));

  int notKept = 0;
  platform::Log::setSink([&](const platform::LogRecord& r) {
    notKept += r.message.find("keeping a failed text failed") != std::string::npos;
  });
  chat->sendTextMessagewithText(std::string(NoxChatBox::longestSentText() + 1, 'a'));
  platform::Log::setSink({});
  EXPECT_EQ(notKept, 1);
  EXPECT_EQ(state(chat->dataSource().back()), DeliveryState::Failed);
}

TEST_F(ChatOutageTest, AfterAReconnectionTheHistoryBringsWhatWasMissedOnce) {
  push(true, Json::array(
                 {record("a1", "客服早先说的", kT0), record("v1", "我早先说的", kT0 + 1000, "2")}));
  ASSERT_EQ(texts(), (std::vector<std::string>{"客服早先说的", "我早先说的"}));
  reconnect();
  const auto asked = http.pending(test::kHistoryPath);
  ASSERT_EQ(asked.size(), 1u) << "the history is asked once the connection is back";
  // The newest records whatever the device's clock says: a cursor ahead of now.
  EXPECT_GT(platform::loose::integerValue(http.param(*asked.front(), "lastTime")),
            platform::nowMillis() / 1000);
  const Json page = Json::array(
      {record("a1", "客服早先说的", kT0), record("v1", "我早先说的", kT0 + 1000, "2"),
       record("b1", "断线时说的一", kT0 + 2000), record("v2", "我在别处发的", kT0 + 2500, "2"),
       record("c1", "断线时说的二", kT0 + 3000)});
  http.answer(test::kHistoryPath, page);
  ui.drain();
  EXPECT_EQ(texts(), (std::vector<std::string>{"客服早先说的", "我早先说的", "断线时说的一",
                                               "断线时说的二"}))
      << "the missed records at the bottom, in order; the visitor's own are not added again";
  // The same messages again (a second reconnection, then the broker delivering one it kept)
  // add nothing.
  reconnect();
  http.answer(test::kHistoryPath, page);
  receive("c1", "断线时说的二", kT0 + 3100);
  EXPECT_EQ(chat->dataSource().size(), 4u);
  // A new message still comes as before.
  receive("d1", "重连以后", kT0 + 4000);
  EXPECT_EQ(texts().back(), "重连以后");
  ui.advance(1s);
  EXPECT_TRUE(ui.saveScreenshot("chat", "caught-up"));
}

TEST_F(ChatOutageTest, ACatchUpPagesBackUntilTheRowsShownAndWaitsForTheFirstPage) {
  OvraClientKit::sharedOvraKit().onConnected();
  chat = std::make_shared<OvraCustomerChatVC>();
  nav = test::pushChat(ui, chat);
  // The connection comes back while the first page is on its way: the catch-up follows it.
  reconnect();
  ASSERT_EQ(http.pending(test::kHistoryPath).size(), 1u);
  http.answer(test::kHistoryPath, Json::array({record("a1", "最早", kT0)}));
  ui.drain();
  ASSERT_EQ(http.pending(test::kHistoryPath).size(), 1u) << "the catch-up after the first page";
  // A full page of missed records: the page before its oldest is asked for too.
  Json newest = Json::array();
  for (int i = 0; i < 20; ++i)
    newest.push_back(record("n" + std::to_string(i), "新" + std::to_string(i), kT0 + 10000 + i));
  http.answer(test::kHistoryPath, newest);
  ui.drain();
  const auto older = http.pending(test::kHistoryPath);
  ASSERT_EQ(older.size(), 1u);
  EXPECT_EQ(http.param(*older.front(), "lastTime"), std::to_string(kT0 + 10000));
  EXPECT_EQ(chat->dataSource().size(), 1u) << "nothing is added before the pages are read";
  http.answer(test::kHistoryPath,
              Json::array({record("a1", "最早", kT0), record("m1", "中间", kT0 + 5000)}));
  ui.drain();
  const auto shown = texts();
  ASSERT_EQ(shown.size(), 22u);
  EXPECT_EQ(shown[0], "最早");
  EXPECT_EQ(shown[1], "中间");
  EXPECT_EQ(shown[2], "新0");
  EXPECT_EQ(shown[21], "新19");
}

}  // namespace
}  // namespace ovra
