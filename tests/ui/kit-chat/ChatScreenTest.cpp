// The conversation screen's table and send rules on the virtual clock, with a recording HTTP
// client in place of the network: opening per connected status (also after a close that
// failed before any open), the time line, per-row cell
// identifiers, once-configured cells after their pool entry went, the debounced scroll, the
// typing hint, blank texts, the echo filter, the banner's frame and the survey return.
#include "OvraClientKit/Chat/ViewController/OvraCustomerChatVC.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "OvraClientKit/Base/OvraBaseTableView.h"
#include "OvraClientKit/Chat/Model/InvestigationModel.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageBaseCell.h"
#include "OvraClientKit/Chat/View/chatBox/NoxChatBox.h"
#include "OvraClientKit/Chat/View/chatBox/NoxChatBoxMoreView.h"
#include "OvraClientKit/Chat/View/chatBox/NoxChatBoxMoreViewItem.h"
#include "OvraClientKit/Chat/ViewController/BrakBaseWebViewController.h"
#include "OvraClientKit/Chat/ViewController/KoxChatBoxViewController.h"
#include "OvraClientKit/Src/OvraClientKit.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/OnlineSignedUrl.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/TextMessage.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "OvraClientLib/Src/Message/KoxCustomizeMessage.h"
#include "OvraClientLib/Src/Message/KoxTextMessage.h"
#include "OvraClientLib/Src/Message/OvraMessage.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/SecretStore.h"
#include "platform/net/Http.h"
#include "platform/ui/Hud.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RecordingWebView.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextView.h"
#include "tests/support/net/HeldHttp.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/kit-chat/ChatCellFixtures.h"
#include "tests/ui/kit-rows/RowFixtures.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;
using platform::Json;

using test::HeldHttp;

// Stands in for the real screen and counts two of its hooks. The typing hint stops here, because
// the override does not call the base, so no hint goes out. The scroll is counted and then passed
// on, so tests that read the table's offset still see the real scroll.
class CountingChat : public OvraCustomerChatVC {
 public:
  int hints = 0;
  int innerScrolls = 0;
  void sendInputHintEvent() override { ++hints; }
  void innerScrollToBottom() override {
    ++innerScrolls;
    OvraCustomerChatVC::innerScrollToBottom();
  }
};

// Each test gets its own screen, but the HTTP client, log sink, web view factory, kit object and
// cell hooks are shared by the whole process. What SetUp installs there must be undone in
// TearDown, or it leaks into the next test.
class ChatScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Web pages opened from rows are recorded, never the real engine.
    platform::WebView::setFactoryForTesting(platform::RecordingWebView::factory(&webPages));
    platform::HttpClient::setShared(&http);
    NoxMediaManager::sharedManager().resetForTesting();
    test::saveChatSession();
    test::quietCellHooks();
  }
  // The order matters. The navigation stack is emptied before the screen and controller are
  // released, and the drain then runs what they left queued while the recording client is still
  // installed. The client is unset last because it is a member of this fixture: a shared pointer
  // to it would dangle once the test object is gone. The null check on nav covers tests that push
  // no screen.
  void TearDown() override {
    platform::WebView::setFactoryForTesting({});
    if (nav) nav->setViewControllers({}, false);
    chat.reset();
    nav.reset();
    ui.drain();
    platform::Log::setSink({});
    OvraClientKit::sharedOvraKit().resetForTesting();
    test::clearCellHooks();
    platform::HttpClient::setShared(nullptr);
  }
  // The quick entries are set before the screen is pushed, because the banner and table frames
  // depend on them. The history request is then answered with an empty list, so tests start with
  // no rows, and the drain and layout deliver that reply and settle the frames. Calling this twice
  // in a test replaces both the screen and its controller.
  void push(std::vector<std::string> quickEntries = {}) {
    chat = std::make_shared<CountingChat>();
    chat->quickEntryAllItems = std::move(quickEntries);
    nav = test::pushChat(ui, chat);
    // No history before this conversation.
    http.answer(test::kHistoryPath, Json::array());
    ui.drain();
    ui.layout();
  }
  // Rows share one default send time in milliseconds, so a test that adds many of them need not
  // think about time lines.
  std::shared_ptr<KoxMessageFrame> textRow(bool visitor, const std::string& text,
                                           double sendTime = 1765800000000.0) {
    auto a = test::rowArgs(TypeText, text, visitor);
    a.sendTime = sendTime;
    return test::row(a);
  }
  // Tells the screen about a status without touching the library's own connection. After
  // connected(true) the library can therefore still refuse an event with 4004, which the close
  // test relies on.
  void connected(bool up) {
    platform::NotificationCenter::defaultCenter().post(kKoxUpdateConnectStatusNotification,
                                                       Json{{"connectStatus", up}});
    ui.drain();
  }

  // Counts the log lines that hold text from now on.
  std::shared_ptr<int> countLines(const std::string& text) {
    // The counter is shared with the sink, which stays installed after this function returns and
    // until TearDown clears it. A line counts once however often it holds the text. Call this just
    // before the step under test, since earlier lines are not counted.
    auto n = std::make_shared<int>(0);
    platform::Log::setSink([n, text](const platform::LogRecord& r) {
      *n += r.message.find(text) != std::string::npos;
    });
    return n;
  }
  // Searches the dump of the whole UI, not just the HUD, so use it with a text that no other view
  // shows.
  bool hudShows(const char* text) { return ui.dump().find(text) != std::string::npos; }

  test::UiTestDriver ui;
  test::ScopedSandbox sandbox;
  HeldHttp http;
  std::vector<platform::RecordingWebView*> webPages;
  std::shared_ptr<platform::NavigationController> nav;
  std::shared_ptr<CountingChat> chat;
};

// The request count goes 0 after the push, 1 after the first connected status, still 1 after the
// disconnect and 2 after the second connected status. The session stays unopened until a reply is
// delivered, so a request on its way does not hold back the next one.
TEST_F(ChatScreenTest, OpenIsRetriedPerConnectedStatusUntilItSucceeds) {
  push();
  EXPECT_EQ(http.count(test::kReadyPath), 0) << "not connected at push";
  connected(true);
  connected(false);
  connected(true);
  EXPECT_EQ(http.count(test::kReadyPath), 2);
  EXPECT_FALSE(chat->isOpenSession());
  http.answer(test::kReadyPath, Json{{"mainUniqueId", "mu-2"}, {"visitorId", "visitor-1"}});
  ui.drain();
  EXPECT_TRUE(chat->isOpenSession());
  connected(true);
  EXPECT_EQ(http.count(test::kReadyPath), 2) << "an open session is not opened again";
}

TEST_F(ChatScreenTest, AnOpenThatFailsIsLoggedAndTriedAgainWhileConnected) {
  const auto failures = countLines("opening the session failed (4003)");
  // Here the library itself is connected before the push, so the screen sends its open request on
  // entering, with no status notification needed.
  OvraClientKit::sharedOvraKit().onConnected();
  push();
  ASSERT_EQ(http.count(test::kReadyPath), 1);
  http.answer(test::kReadyPath, Json::object(), 500);
  ui.drain();
  EXPECT_EQ(*failures, 1);
  EXPECT_FALSE(chat->isOpenSession());
  // The waits bracket the delay: 1900 ms is short of two seconds, and 200 ms more makes 2100 ms.
  // The second failure is checked in the same way with 3900 ms and 4100 ms around four seconds, so
  // the delay has doubled.
  ui.advance(1900ms);
  EXPECT_EQ(http.count(test::kReadyPath), 1);
  ui.advance(200ms);
  ASSERT_EQ(http.count(test::kReadyPath), 2) << "tried again two seconds later";
  http.answer(test::kReadyPath, Json::object(), 500);
  ui.advance(3900ms);
  EXPECT_EQ(http.count(test::kReadyPath), 2) << "then four seconds later";
  ui.advance(200ms);
  ASSERT_EQ(http.count(test::kReadyPath), 3);
  http.answer(test::kReadyPath, Json{{"mainUniqueId", "mu-2"}, {"visitorId", "visitor-1"}});
  ui.drain();
  EXPECT_TRUE(chat->isOpenSession());
  // Two minutes is far beyond both delays, so a retry timer left running after the success would
  // show up as a fourth request.
  ui.advance(2min);
  EXPECT_EQ(http.count(test::kReadyPath), 3) << "an open session is not opened again";
}

TEST_F(ChatScreenTest, AReopenOrCloseThatFailsIsShownAndCanBeTriedAgain) {
  push();
  connected(true);
  http.answer(test::kReadyPath, Json{{"mainUniqueId", "mu-1"}, {"visitorId", "visitor-1"}});
  ui.drain();
  ASSERT_TRUE(chat->isOpenSession());
  // Without a live connection the close event cannot go: the conversation stays open.
  const auto closeFailures = countLines("closing the session failed (4004)");
  // The failure is reported within the call itself, which is why the log count and the HUD are
  // checked without a drain in between.
  chat->closeChatActon();
  EXPECT_EQ(*closeFailures, 1);
  EXPECT_TRUE(chat->isOpenSession());
  EXPECT_TRUE(hudShows(OvraCustomerChatVC::kCloseFailedText));
  // Lets the first HUD run out before the next step, so the two failures are not on screen
  // together.
  ui.advance(3s);
  // The closed banner's button: a failure keeps the banner, the next tap opens.
  chat->chatCloseView()->setHidden(false);
  chat->chatBoxVC()->view()->setHidden(true);
  // No close has succeeded in this test, so the closed state was set up by hand just above: banner
  // shown, input bar hidden. Only a successful open may swap the two back. The 500 reply leaves
  // the banner up, and the later good reply hides it and brings the bar back.
  chat->openAction();
  http.answer(test::kReadyPath, Json::object(), 500);
  ui.drain();
  EXPECT_FALSE(chat->chatCloseView()->isHidden());
  EXPECT_TRUE(hudShows(OvraCustomerChatVC::kReopenFailedText));
  ui.advance(3s);
  chat->openAction();
  http.answer(test::kReadyPath, Json{{"mainUniqueId", "mu-3"}, {"visitorId", "visitor-1"}});
  ui.drain();
  EXPECT_TRUE(chat->chatCloseView()->isHidden());
  EXPECT_FALSE(chat->chatBoxVC()->view()->isHidden());
}

// Entered offline, the session never opened: the visitor's close fails (no connection), and
// the screen is as unopened as before, so the connection that comes still opens it.
TEST_F(ChatScreenTest, ACloseThatFailsBeforeTheSessionOpenedLeavesItToOpenOnTheConnection) {
  push();
  ASSERT_EQ(http.count(test::kReadyPath), 0) << "not connected at push";
  const auto closeFailures = countLines("closing the session failed (4004)");
  // Goes through real taps instead of calling the close method, so the path from the board's
  // button to the screen is covered as well. The wait and layout after the first tap matter: the
  // item's window position is read afterwards and must be its final one.
  chat->chatBoxVC()->chatBox()->switchTextEditing();
  ui.drain();
  ui.tap(test::rectInWindow(chat->chatBoxVC()->chatBox()->moreButton()).center());
  ui.advance(1s);
  ui.layout();
  NoxChatBoxMoreView* more = chat->chatBoxVC()->chatBoxMoreView();
  NoxChatBoxMoreViewItem* end = nullptr;
  // The item is looked up by its title, so the test does not depend on where it stands on the
  // board.
  for (auto* item : more->items()) {
    if (item->title() == QStringLiteral("结束会话")) end = item;
  }
  ASSERT_NE(end, nullptr) << "the end-chat action is on the board";
  ui.tap(test::rectInWindow(end->button()).center());
  ui.drain();
  EXPECT_EQ(*closeFailures, 1);
  EXPECT_TRUE(hudShows(OvraCustomerChatVC::kCloseFailedText));
  EXPECT_FALSE(chat->isOpenSession());
  // Three seconds pass with no connection. The count of exactly one after the connected status
  // below also shows that the failed close started no open attempt of its own during this time.
  ui.advance(3s);

  connected(true);
  ASSERT_EQ(http.count(test::kReadyPath), 1) << "the connection opens the session";
  http.answer(test::kReadyPath, Json{{"mainUniqueId", "mu-2"}, {"visitorId", "visitor-1"}});
  ui.drain();
  EXPECT_TRUE(chat->isOpenSession());
  // loadData ran: the session's pull-down header and rich-text list are there.
  EXPECT_NE(chat->tableView()->refreshControl(), nullptr);
  EXPECT_TRUE(chat->needDelRichTextIds().has_value());
}

TEST_F(ChatScreenTest, TheRecallAndQueueNoticesReachTheScreenThroughTheirNotifications) {
  push();
  auto& center = platform::NotificationCenter::defaultCenter();
  // The two notifications carry different payloads: the recalled text comes as a plain
  // std::string, the queue notice as a shared KoxMessageModel. An empty model is enough here,
  // because the attempt to leave is seen through its log line.
  center.post(kKoxRecalledMessageAgainEditNotification, std::string("想改的那句"));
  ui.drain();
  EXPECT_EQ(chat->chatBoxVC()->textView()->text(), QStringLiteral("想改的那句"));
  // The leave event goes to the library (refused here, with no live connection).
  const auto leaves = countLines("leaving the queue failed (4004)");
  center.post(OSLeaveQueueNotification, std::make_shared<KoxMessageModel>());
  ui.drain();
  EXPECT_EQ(*leaves, 1);
}

// Each call that answers true moves the reference to its own time, so the cases form one sequence
// and cannot be reordered. The limit is strict: 180000 is exactly 180 s after 0 and shows nothing.
// 180500 shows and becomes the reference, so 360500 is again exactly 180 s and hidden, while
// 360501 is one millisecond past it and shown.
TEST_F(ChatScreenTest, TimeLineEvery180SecondsAfterTheLastShownOne) {
  push();
  const std::int64_t t0 = 1765800000000;
  struct Case {
    std::int64_t offsetMillis;
    bool shown;
  };
  // Loading the screen reset the reference: the first row always shows its time. The gap
  // counts the fraction of a second: 180.5 s after the last time line is past it.
  const Case cases[] = {{0, true},       {180000, false}, {180500, true},  {300000, false},
                        {360500, false}, {360501, true},  {540501, false}, {540502, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(chat->p_needShowTimeStamp(static_cast<double>(t0 + c.offsetMillis)), c.shown)
        << c.offsetMillis;
  }
}

TEST_F(ChatScreenTest, TextRowsUseOneIdentifierPerPosition) {
  push();
  // Thirteen rows give a two-digit row number, which makes the order in the identifier visible:
  // section 0 and then row 12 give "012", where the reverse would give "120".
  for (int i = 0; i < 13; ++i)
    chat->addObject(textRow(false, "第" + std::to_string(i)), false, false);
  auto cell = chat->cellForRowAtIndexPath(*chat->tableView(), platform::IndexPath::forRow(12, 0));
  EXPECT_EQ(cell->reuseIdentifier(), QStringLiteral("TextCell012"));
  auto* base = dynamic_cast<NoxChatMessageBaseCell*>(cell.get());
  ASSERT_TRUE(base);
  EXPECT_EQ(base->modelFrame(), chat->dataSource()[12]);
}

TEST_F(ChatScreenTest, QueueCellIsConfiguredAgainWhenItsPoolEntryWasDropped) {
  push();
  auto a = test::rowArgs(TypeEventQueue, std::string("您前面还有 2 位"), true);
  auto row = test::row(a);
  chat->addObject(row, false, false);
  const platform::IndexPath at = platform::IndexPath::forRow(0, 0);
  // The first cell is dropped (not handed back to the pool), as a bounded pool may do.
  (void)chat->cellForRowAtIndexPath(*chat->tableView(), at);
  auto again = chat->cellForRowAtIndexPath(*chat->tableView(), at);
  auto* base = dynamic_cast<NoxChatMessageBaseCell*>(again.get());
  ASSERT_TRUE(base);
  EXPECT_EQ(base->modelFrame(), row) << "a blank cell would show nothing";
  // The identifier is listed once although two cells were made for it. Being in this list
  // therefore does not prove that the cell at hand has its model, and a fresh cell must be
  // configured even when its identifier is already known.
  EXPECT_EQ(chat->cellIdList(), std::vector<std::string>{"TypeEventQueueCell00"});
}

TEST_F(ChatScreenTest, ABurstOfScrollRequestsGivesOneReloadAndScroll) {
  push();
  for (int i = 0; i < 30; ++i)
    chat->addObject(textRow(false, "行" + std::to_string(i)), false, false);
  // Lets any scroll left over from opening and filling the screen happen first, so the reset
  // counter sees just the burst.
  ui.advance(1s);
  chat->innerScrolls = 0;
  // The last request comes at 180 ms and the loop ends at 200 ms. After 400 ms more, 420 ms have
  // passed since that request and nothing has scrolled; after another 200 ms it is 620 ms, past
  // the half second. Each new request has restarted the wait.
  for (int i = 0; i < 10; ++i) {
    chat->scrollToBottom();
    ui.advance(20ms);
  }
  ui.advance(400ms);
  EXPECT_EQ(chat->innerScrolls, 0) << "0.5 s after the last request, not before";
  ui.advance(200ms);
  EXPECT_EQ(chat->innerScrolls, 1);
  ui.advance(2s);
  ui.layout();
  auto* table = chat->tableView();
  // The bottom edge of the visible part meets the end of the content, within one unit for
  // rounding. Thirty rows are there so the table has something to scroll.
  EXPECT_NEAR(table->contentOffset().y() + table->bounds().height(), table->contentSize().height(),
              1.0);
}

TEST_F(ChatScreenTest, ReceivedRowsScrollOnlyWithTheKeyboardUp) {
  push();
  ui.advance(1s);
  for (bool keyboard : {false, true}) {
    chat->innerScrolls = 0;
    chat->isKeyBoardAppear = keyboard;
    chat->addObject(textRow(false, "客服回复"), false, false);
    ui.advance(1s);
    EXPECT_EQ(chat->innerScrolls, keyboard ? 1 : 0) << keyboard;
  }
  // The keyboard flag goes back to false so that the scroll counted next can come only from the
  // row being the visitor's own.
  chat->isKeyBoardAppear = false;
  chat->innerScrolls = 0;
  chat->addObject(textRow(true, "我发的"), true, false);
  ui.advance(1s);
  EXPECT_EQ(chat->innerScrolls, 1) << "the visitor's rows always scroll";
}

TEST_F(ChatScreenTest, ThreeQuickSendsGiveOneEmptyHintHalfASecondAfterTheLast) {
  push();
  // Sends happen at 0, 100 and 200 ms, and the loop ends at 300 ms. The 390 ms step stops at 690
  // ms, 490 ms after the last send, and 20 ms more crosses the half second. A separate timer per
  // send would already have fired at 500 and 600 ms, so the zero shows that each send replaces the
  // pending hint.
  for (int i = 0; i < 3; ++i) {
    chat->sendTextMessagewithText(" 第" + std::to_string(i) + "条 ");
    ui.advance(100ms);
  }
  ASSERT_EQ(chat->dataSource().size(), 3u);
  EXPECT_EQ(chat->dataSource()[0]->model()->message->contentText(), " 第0条 ") << "untrimmed";
  ui.advance(390ms);
  EXPECT_EQ(chat->hints, 0);
  ui.advance(20ms);
  EXPECT_EQ(chat->hints, 1);
  ui.advance(2s);
  EXPECT_EQ(chat->hints, 1);
}

TEST_F(ChatScreenTest, BlankTextShowsTheHudAndAddsNothing) {
  push();
  // Taken after the push so the screen's own opening requests are not counted. Comparing the total
  // number of calls, not one path, shows that blank text causes no request of any kind.
  const std::size_t before = http.calls.size();
  chat->sendTextMessagewithText(" \n\t ");
  EXPECT_TRUE(chat->dataSource().empty());
  EXPECT_EQ(http.calls.size(), before);
  EXPECT_EQ(platform::Hud::visibleCount(&ui.root()), 1);
  ui.advance(2400ms);  // two seconds, then its fade
  EXPECT_EQ(platform::Hud::visibleCount(&ui.root()), 0);
}

TEST_F(ChatScreenTest, TheVisitorsOwnEchoIsDroppedWithoutAReadReport) {
  // A session of its own: read receipts of other screens' sessions may still be on their way
  // (the shared manager sends one per session at a time).
  OnlineDataSave::shareOnlineDataSave().saveMainUniqueId("mu-echo");
  push();
  auto text = TextMessage::initMessageWithContent(R"({"content":"回声"})");
  auto echo = std::make_shared<OvraMessage>("uuid-1", "m-1", "TextMessage", "visitor-1",
                                            "endpoint-1", text, 3, 2, 1765800000000.0);
  const std::size_t before = http.calls.size();
  // The echo comes from visitor-1, the saved visitor, and is dropped before both the table and the
  // read report. The reply below has the same content, origin and status but comes from agent-7,
  // so the sender is what decides. Both are handled inside the post, hence no drain.
  platform::NotificationCenter::defaultCenter().post(kKoxMessageReceivedNotification, echo);
  EXPECT_TRUE(chat->dataSource().empty());
  EXPECT_EQ(http.calls.size(), before);
  auto reply = std::make_shared<OvraMessage>("uuid-2", "m-2", "TextMessage", "agent-7", "visitor-1",
                                             text, 3, 2, 1765800000000.0);
  platform::NotificationCenter::defaultCenter().post(kKoxMessageReceivedNotification, reply);
  ASSERT_EQ(chat->dataSource().size(), 1u);
  EXPECT_EQ(chat->dataSource()[0]->model()->message->contentText(), "回声");
  EXPECT_EQ(http.count("visitor_read_receipt"), 1);
}

TEST_F(ChatScreenTest, ClosedBannerFramesWithAndWithoutQuickEntries) {
  const double S = platform::ScreenProfile::main().size().height();
  struct Case {
    std::vector<std::string> entries;
    QRectF banner;
  };
  // Both banners end 128 above the bottom of the screen: 215 - 87 and 178 - 50. Quick entries make
  // the banner 37 taller and move its top up by as much. The table's height equals the banner's
  // top, so it shrinks with it, even while the banner is hidden.
  const Case cases[] = {{{"订单", "物流", "售后"}, QRectF(0, S - 215, 375, 87)},
                        {{}, QRectF(0, S - 178, 375, 50)}};
  for (const auto& c : cases) {
    push(c.entries);
    EXPECT_EQ(chat->chatCloseView()->frame(), c.banner);
    EXPECT_TRUE(chat->chatCloseView()->isHidden());
    EXPECT_EQ(chat->tableView()->frame().height(), c.banner.y());
  }
}

TEST_F(ChatScreenTest, SurveyReturnUpdatesTheFirstMatchingRowOnly) {
  push();
  // Two rows share the id u-1 on purpose. The survey names u-1, and the state from the server's
  // reply must reach index 1 alone: index 0 has another id and index 2 is a later duplicate.
  for (const char* id : {"u-0", "u-1", "u-1"}) {
    auto a = test::rowArgs(TypeText, std::string("评价"), false);
    a.extra = Json{{"alreadyInvestigation", "0"}, {"uniqueId", id}}.dump();
    chat->addObject(test::row(a), false, false);
  }
  auto survey = std::make_shared<InvestigationModel>();
  survey->mainUniqueId = "mu-1";
  survey->uniqueId = "u-1";
  platform::NotificationCenter::defaultCenter().post(kBackInvestigationNotification, survey);
  http.answer("/api/app/chat_record/getChatInfo", Json{{"alreadyInvestigation", "1"}});
  ui.drain();
  auto state = [&](std::size_t i) {
    return chat->dataSource()[i]->model()->message->extraJson().value_or(Json()).value(
        "alreadyInvestigation", "");
  };
  EXPECT_EQ(state(0), "0");
  EXPECT_EQ(state(1), "1");
  EXPECT_EQ(state(2), "0");
}

TEST_F(ChatScreenTest, SendStateSettersAndTheClosedBanner) {
  push();
  auto row = textRow(true, "发送中");
  chat->addObject(row, true, false);
  // Set by hand to put the screen in the state where the first history page is still pending while
  // a send completes.
  chat->firstHasGetHistoryListFinish = 1;
  chat->messageSending(row);
  chat->messageSendSucced(row);
  EXPECT_EQ(row->model()->message->deliveryState, DeliveryState::Sent)
      << "a pending first page must not leave the row spinning";
  // One outcome per send: a late failure after the service took it changes nothing.
  chat->messageSendFailed(row);
  EXPECT_EQ(row->model()->message->deliveryState, DeliveryState::Sent);
  auto other = textRow(true, "发送失败");
  chat->addObject(other, true, false);
  chat->messageSending(other);
  chat->messageSendFailed(other);
  EXPECT_EQ(other->model()->message->deliveryState, DeliveryState::Failed);
  // Put back so that the visible closed banner is the one thing left that can refuse the next
  // text. The row count staying at two shows that it did.
  chat->firstHasGetHistoryListFinish = 0;
  chat->chatCloseView()->setHidden(false);
  chat->sendTextMessagewithText("关闭时");
  EXPECT_EQ(chat->dataSource().size(), 2u);
}

TEST_F(ChatScreenTest, HostSendsShowAsVisitorRowsWithTheirOutcome) {
  push();
  struct Case {
    const char* name;
    std::int64_t from;
    std::string receiver;
    std::int64_t status;
    bool shown;
    DeliveryState state;
  };
  // The sender is visitor-1 in all of these, so origin and receiver decide whether a row appears:
  // origin 3 to the endpoint shows, while origin 1, or the visitor as receiver, does not. Status 2
  // becomes Sent and 0 becomes Failed. The state given for a hidden case is not checked.
  const Case cases[] = {
      {"acknowledged", 3, "endpoint-1", 2, true, DeliveryState::Sent},
      {"failed", 3, "endpoint-1", 0, true, DeliveryState::Failed},
      {"to the visitor", 3, "visitor-1", 2, false, DeliveryState::Sent},
      {"messaging origin, one-to-one", 1, "endpoint-1", 2, false, DeliveryState::Sent},
  };
  // Runs on through both loops, so no two messages share an id and none can be taken for a repeat
  // of an earlier one.
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = chat->dataSource().size();
    auto m = std::make_shared<OvraMessage>(
        "uuid-h" + std::to_string(n), "m-h" + std::to_string(n), "text", "visitor-1", c.receiver,
        std::make_shared<KoxTextMessage>("主人发的"), c.from, c.status, 1765800000000.0);
    ++n;
    platform::NotificationCenter::defaultCenter().post(kKoxMessageUpdateChatUINotification, m);
    ASSERT_EQ(chat->dataSource().size(), before + (c.shown ? 1 : 0));
    // Without a new row, back() would be the row of an earlier case, and the checks below would
    // test the wrong message.
    if (!c.shown) continue;
    const auto& row = chat->dataSource().back();
    EXPECT_TRUE(row->model()->isSender);
    EXPECT_EQ(row->model()->message->contentText(), "主人发的");
    EXPECT_EQ(row->model()->message->deliveryState, c.state);
  }
  // The host's customize sends (a call record, a report file) show as their card rows too.
  struct Custom {
    std::shared_ptr<KoxCustomizeMessage> content;
    std::string_view kind;
    std::int64_t status;
    DeliveryState state;
  };
  const Custom customs[] = {
      {KoxCustomizeMessage::initMessageWithRTCMedia("1", true, 65, "hangup", ""), TypeCustom, 2,
       DeliveryState::Sent},
      {KoxCustomizeMessage::initMessageWithBody("kox-dravoReportFile",
                                                platform::Json{{"fileName", "报告.pdf"}}, ""),
       TypeCustomFile, 0, DeliveryState::Failed},
  };
  for (const auto& c : customs) {
    SCOPED_TRACE(c.content->templateName);
    const std::size_t before = chat->dataSource().size();
    auto m = std::make_shared<OvraMessage>("uuid-h" + std::to_string(n), "m-h" + std::to_string(n),
                                           "customize", "visitor-1", "endpoint-1", c.content, 3,
                                           c.status, 1765800000000.0);
    ++n;
    platform::NotificationCenter::defaultCenter().post(kKoxMessageUpdateChatUINotification, m);
    ASSERT_EQ(chat->dataSource().size(), before + 1);
    const auto& row = chat->dataSource().back();
    EXPECT_TRUE(row->model()->isSender);
    EXPECT_EQ(row->model()->message->type, c.kind);
    EXPECT_EQ(row->model()->message->deliveryState, c.state);
  }
}

TEST_F(ChatScreenTest, TappingAFileCardOpensItsSignedAddress) {
  // The memory backend goes in before the ids and the secret are saved, which keeps the test
  // secret out of the platform's real store.
  platform::SecretStore::setSharedForTesting(platform::SecretStore::makeMemoryBackend());
  auto& save = OnlineDataSave::shareOnlineDataSave();
  save.saveAccessId("acc-1");
  save.saveEnterpriseId("ent-1");
  save.saveAccessSecret("s3cret");
  push();
  struct Case {
    std::string_view kind;
    std::string content;
    std::string urlPath;
    std::string expectedStart;  // "" when nothing opens
  };
  const std::string file = "https://cs.example.com/api/app/message/file?";
  // The cases cover the ways a card gets its address. A file key and name are percent-encoded into
  // a signed address, a missing key is written as "null", a card with its own urlPath opens that
  // unchanged, and a text row opens nothing.
  const Case cases[] = {
      {TypeCustomFile, R"({"fileKey":"k 1","fileName":"说明.pdf"})", "",
       file + "fileKey=k%201&fileName=%E8%AF%B4%E6%98%8E.pdf&accessId=acc-1&timestamp="},
      {TypeCustom, R"({"fileName":"a.pdf"})", "", file + "fileKey=null&fileName=a.pdf&"},
      {TypeCustom, "{}", "https://cs.example.com/bot_media/x.mp4",
       "https://cs.example.com/bot_media/x.mp4"},
      {TypeText, "文字", "", ""},
  };
  int row = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    auto a = test::rowArgs(c.kind, c.content, false);
    a.urlPath = c.urlPath;
    chat->addObject(test::row(a), false, false);
    chat->didSelectRowAtIndexPath(*chat->tableView(), platform::IndexPath::forRow(row++, 0));
    ui.advance(1s);
    auto* web = dynamic_cast<BrakBaseWebViewController*>(nav->topViewController());
    if (c.expectedStart.empty()) {
      EXPECT_EQ(web, nullptr);
      continue;
    }
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->urlString().rfind(c.expectedStart, 0), 0u) << web->urlString();
    if (c.urlPath.empty()) {
      const std::string& url = web->urlString();
      // The time of signing is not fixed, so it is read back from the address; 10 is the length of
      // "timestamp=". The expected signature is then the MD5 of enterprise id, access id,
      // timestamp and secret joined without separators, as in "ent-1acc-1" + timestamp + "s3cret".
      const auto t = url.find("timestamp=") + 10;
      const std::string timestamp = url.substr(t, url.find('&', t) - t);
      EXPECT_NE(url.find("&enterpriseId=ent-1&sign=" +
                         kitUtils::md5StringFromString("ent-1acc-1" + timestamp + "s3cret")),
                std::string::npos);
    }
    // Takes the web page off again so the chat is on top for the next case. The text row comes
    // last and expects no web page there, so a page left behind would fail it.
    nav->popViewController(false);
    ui.advance(1s);
  }
}

// The screen's file address is the one the rows' content models get from the library, blank
// keys and names as "null", service values and saved ids escaped.
TEST_F(ChatScreenTest, AFileCardsAddressIsTheLibrarysSignedFileAddress) {
  platform::SecretStore::setSharedForTesting(platform::SecretStore::makeMemoryBackend());
  auto& save = OnlineDataSave::shareOnlineDataSave();
  // The id holds what looks like a timestamp parameter of its own. Escaped, it becomes
  // acc%201%26timestamp%3D0, so the search for "&timestamp=" below finds the real one. Left
  // unescaped, it would be found first.
  save.saveAccessId("acc 1&timestamp=0");
  save.saveEnterpriseId("ent/1");
  save.saveAccessSecret("s3cret");
  struct Case {
    std::string content;
    std::string key, name;  // as they appear in the address
  };
  // An empty value, blanks, "NULL", "(null)", a number, a JSON null, a missing key and content
  // that is not JSON all end as "null". The row with "(null)" needs the j delimiter, because its
  // text contains the two characters that would end a plain raw string.
  const Case cases[] = {
      {R"({"fileKey":"k1","fileName":"a.pdf"})", "k1", "a.pdf"},
      {R"({"fileKey":"k 1","fileName":"说明 1.pdf"})", "k%201", "%E8%AF%B4%E6%98%8E%201.pdf"},
      {R"({"fileKey":"a&sign=x","fileName":"x?y#z/w"})", "a%26sign%3Dx", "x%3Fy%23z%2Fw"},
      {R"({"fileName":"a.pdf"})", "null", "a.pdf"},
      {R"({"fileKey":"","fileName":"  "})", "null", "null"},
      {R"j({"fileKey":"NULL","fileName":"(null)"})j", "null", "null"},
      {R"({"fileKey":7,"fileName":null})", "null", "null"},
      {"不是 JSON", "null", "null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    // The function is static and needs no screen, so this test does without push().
    const std::string url = OvraCustomerChatVC::signedFileUrl(c.content);
    const auto t = url.find("&timestamp=") + 11;
    const std::string timestamp = url.substr(t, url.find('&', t) - t);
    EXPECT_EQ(url, "https://cs.example.com/api/app/message/file?fileKey=" + c.key + "&fileName=" +
                       c.name + "&accessId=acc%201%26timestamp%3D0&timestamp=" + timestamp +
                       "&enterpriseId=ent%2F1&sign=" + OnlineSignedUrl::sign(timestamp));
    EXPECT_EQ(url.rfind("https://cs.example.com/api/app/message/file?fileKey=" + c.key +
                            "&fileName=" + c.name + "&accessId=acc%201%26timestamp%3D0&",
                        0),
              0u);
  }
}

TEST_F(ChatScreenTest, TheInputBarsReturnKeySendsWhatWasTyped) {
  push();
  // Called by hand so that the bar is in the state it has after a first appearance before anything
  // is typed.
  chat->viewDidAppear(false);
  // The bar starts in keyboard state, so the first appearance raises nothing: the visitor
  // taps into the text.
  ASSERT_TRUE(chat->chatBoxVC()->textView()->becomeFirstResponder());
  ASSERT_TRUE(ui.typeText(QStringLiteral("你好")));
  ui.pressKey(Qt::Key_Return);  // taken by the bar: the text view keeps no line break
  ASSERT_EQ(chat->dataSource().size(), 1u);
  const auto& row = chat->dataSource()[0];
  EXPECT_EQ(row->model()->message->contentText(), "你好");
  EXPECT_TRUE(row->model()->isSender);
  EXPECT_EQ(row->model()->message->from, "visitor-1");
  EXPECT_EQ(row->model()->message->to, "endpoint-1");
  EXPECT_EQ(chat->chatBoxVC()->textView()->text(), QString());
}

TEST_F(ChatScreenTest, TheUnreadCountIsClearedOnEveryDisappearance) {
  int clears = 0;
  // Registered before the push, so a clear posted while the screen opens would be counted too. The
  // count of one after covering it therefore also shows that opening posts none.
  auto token = platform::NotificationCenter::defaultCenter().observe(
      kKoxMessageClearUnReadCountNotification, [&](const platform::Notification&) { ++clears; });
  push();
  // Covered by a screen pushed over it, back again, then left.
  nav->pushViewController(std::make_shared<platform::ViewController>(), false);
  ui.drain();
  EXPECT_EQ(clears, 1) << "covered";
  nav->popViewController(false);
  ui.drain();
  EXPECT_EQ(clears, 1) << "coming back clears nothing";
  // This pop takes the chat itself off the stack. The fixture's own pointer keeps the screen
  // alive, so the second clear comes from disappearing, not from being destroyed.
  nav->popViewController(false);
  ui.drain();
  EXPECT_EQ(clears, 2) << "left";
}

}  // namespace
}  // namespace ovra
