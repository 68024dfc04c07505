// History on the conversation screen: the first page and later pages with their cursor, the
// end of the history and failed pages, the row each kind of record becomes, the pending
// commodity card offered once per session, and where the table stays when older rows come.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OvraClientKit/Base/OvraBaseTableView.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Tool/NoxMessageHelper.h"
#include "OvraClientKit/Chat/Tool/NoxWelcomeMarkStore.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageBaseCell.h"
#include "OvraClientKit/Chat/ViewController/OvraCustomerChatVC.h"
#include "OvraClientKit/Src/OvraClientKit.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/CombinationMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/KoxCommodityCardMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/OvraMessageTextTagModel.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/RichTextMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/TextMessage.h"
#include "OvraClientLib/OnLine/OnlineRequest/Model/OnlineChatRecordModel.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "OvraClientLib/Src/Message/OvraClientKitCommodityCardOption.h"
#include "OvraClientLib/Src/Message/OvraMessage.h"
#include "platform/foundation/DateFormat.h"
#include "platform/foundation/Loose.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/net/Http.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RefreshControl.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/kit-chat/ChatCellFixtures.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;
using platform::Json;

using test::PagedHttp;

// Counts the calls to innerScrollToBottom and still runs the real scroll, so a test can tell from
// the count whether a page moved the table while the screen behaves as usual.
class ScrollCountingChat : public OvraCustomerChatVC {
 public:
  int innerScrolls = 0;
  void innerScrollToBottom() override {
    ++innerScrolls;
    OvraCustomerChatVC::innerScrollToBottom();
  }
};

// A text record as the history service sends it: the values are strings, createTime included,
// which is in milliseconds. The default senderType "1" gives a row on the agent's side, "2" one on
// the visitor's.
Json textRecord(const std::string& id, const std::string& text, const std::string& createTime,
                const std::string& senderType = "1") {
  return Json{{"uniqueId", id},          {"messageType", "1"},       {"senderType", senderType},
              {"content", text},         {"createTime", createTime}, {"sender", "agent-7"},
              {"visitorId", "visitor-1"}};
}

// Fixture in which the test plays the history service: requests wait in http until the test
// answers them, so rows, cursor and flags can be checked before and after a page comes in.
class ChatHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& save = test::prepareChatScreen(http);
    save.saveAccessId("access-1");
    save.saveEnterpriseId("ent-1");
    save.saveAppSetting(R"({"investigation":{"welcome":"请评价"}})");
  }
  // The screen leaves the navigation stack before the references to it go, and the queue is
  // drained while the HTTP fake and the sandbox still exist. Requests left unanswered are dropped
  // after that, as their completions can hold a screen. The shared client is cleared last, since
  // http is a member and ends with the fixture.
  void TearDown() override {
    if (nav) nav->setViewControllers({}, false);
    chat.reset();
    nav.reset();
    ui.drain();
    http.calls.clear();
    test::clearCellHooks();
    NoxWelcomeMarkStore::resetForTesting();
    platform::HttpClient::setShared(nullptr);
  }
  // A second call takes the earlier screen off its stack before making the new one. The card is
  // set before the push because the first history page is asked for with the screen. That page is
  // left pending: the test answers it, with the status it wants.
  void push(std::shared_ptr<OvraClientKitCommodityCardOption> card = nullptr) {
    if (nav) nav->setViewControllers({}, false);
    chat = std::make_shared<ScrollCountingChat>();
    chat->commodityCardOption = std::move(card);
    nav = test::pushChat(ui, chat);
    ui.layout();
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const auto& r : chat->dataSource()) out.push_back(r->model()->message->contentText());
    return out;
  }
  // Converts one record on a screen whose first page has been answered.
  std::optional<std::shared_ptr<KoxMessageFrame>> convert(const Json& record) {
    const std::size_t before = chat->dataSource().size();
    chat->analysisHistoryWithModel(OnlineChatRecordModel::initWithCoder(record), false);
    if (chat->dataSource().size() == before) return std::nullopt;
    EXPECT_EQ(chat->dataSource().size(), before + 1);
    // A history row goes in above those there already, so the new one is at the front, not the
    // back.
    return chat->dataSource().front();
  }

  test::UiTestDriver ui;
  test::ScopedSandbox sandbox;
  PagedHttp http;
  std::shared_ptr<platform::NavigationController> nav;
  std::shared_ptr<ScrollCountingChat> chat;
};

TEST_F(ChatHistoryTest, PagesGoAboveTheRowsShownAndTheCursorFollowsTheOldestRecord) {
  push();
  ASSERT_EQ(http.pending(test::kHistoryPath).size(), 1u)
      << "the first page is asked for with the screen";
  const auto first = http.pending(test::kHistoryPath).front();
  EXPECT_EQ(http.param(*first, "limit"), "20");
  // The first cursor is in whole seconds, ten digits, whereas the later ones here are the
  // thirteen-digit milliseconds of a record's createTime.
  const std::string now = http.param(*first, "lastTime");
  EXPECT_EQ(now, chat->lastTime());
  EXPECT_EQ(now.size(), 10u) << "whole seconds: " << now;
  // 1 while the first page is on its way, 0 once it has been answered.
  EXPECT_EQ(chat->firstHasGetHistoryListFinish, 1);

  // A message arrives before the first page: it stays below the history.
  auto a = NoxMessageHelper::FrameArgs();
  a.type = std::string(TypeText);
  a.content = std::string("新消息");
  a.msgId = "new-1";
  chat->addObject(NoxMessageHelper::createMessageFrame(a), false, false);

  // A page lists its oldest record first: h-1 is 60000 ms after h-0. The cursor must come from
  // h-0; taken from h-1, the next page would reach over h-0 again.
  http.answer(test::kHistoryPath, Json::array({textRecord("h-0", "最早", "1765700000000"),
                                               textRecord("h-1", "其次", "1765700060000")}));
  EXPECT_EQ(texts(), (std::vector<std::string>{"最早", "其次", "新消息"}));
  EXPECT_EQ(chat->lastTime(), "1765700000000") << "the oldest record's createTime, as sent";
  EXPECT_EQ(chat->firstHasGetHistoryListFinish, 0);
  EXPECT_EQ(chat->pageIndex, 0);
  EXPECT_EQ(chat->tableView()->numberOfRowsInSection(0), 3);
  ui.advance(1s);
  EXPECT_EQ(chat->innerScrolls, 1) << "the first page ends at the bottom";

  // The next page starts from that cursor and goes above again.
  chat->loadMore();
  ASSERT_EQ(http.pending(test::kHistoryPath).size(), 1u);
  EXPECT_EQ(http.param(*http.pending(test::kHistoryPath).front(), "lastTime"), "1765700000000");
  http.answer(test::kHistoryPath, Json::array({textRecord("h-2", "更早", "1765600000000")}));
  EXPECT_EQ(texts(), (std::vector<std::string>{"更早", "最早", "其次", "新消息"}));
  EXPECT_EQ(chat->lastTime(), "1765600000000");

  // A failed page and the end of the history: nothing changes and the next pull asks again
  // (after the end of the history only once the rows have changed).
  for (int status : {500, 200}) {
    chat->loadMore();
    EXPECT_EQ(http.param(*http.pending(test::kHistoryPath).front(), "lastTime"), "1765600000000");
    http.answer(test::kHistoryPath, Json::array(), status);
    EXPECT_EQ(chat->dataSource().size(), 4u) << status;
    EXPECT_EQ(chat->lastTime(), "1765600000000") << status;
    EXPECT_EQ(chat->pageIndex, 0);
  }
}

// A message stored in the second before the screen opened is on its first page: the page
// asks for the newest records, whatever this device's clock says. A message shows once,
// whether its live delivery comes while the page that holds it is on its way or after it.
TEST_F(ChatHistoryTest, TheFirstPageHoldsTheLastSecondAndAMessageShowsOnce) {
  const std::int64_t opened = platform::nowMillis();
  push();
  const auto first = http.pending(test::kHistoryPath).front();
  const std::int64_t cursor = platform::loose::integerValue(http.param(*first, "lastTime"));
  // The cursor is in seconds and must lie more than a second ahead. With opened at 1765700000900
  // it has to be 1765700002 or more; the current second, 1765700000, would end before a message
  // stored at that very moment.
  EXPECT_GT(cursor * 1000, opened + 1000) << "the first page ends before this second: " << cursor;

  // Delivers a live message by notification. Its id is the value a history record carries as
  // uniqueId, which lets the two be matched; the record has no uuid.
  auto receive = [](const std::string& id, const std::string& text) {
    auto content = TextMessage::initMessageWithContent(Json{{"content", text}}.dump());
    auto m =
        std::make_shared<OvraMessage>("uuid-" + id, id, "TextMessage", "agent-7", "visitor-1",
                                      content, 3, 2, static_cast<double>(platform::nowMillis()));
    platform::NotificationCenter::defaultCenter().post(kKoxMessageReceivedNotification, m);
  };
  const std::string justNow = std::to_string(opened);
  receive("m-during", "页面路上到的");
  ui.drain();
  http.answer(test::kHistoryPath, Json::array({textRecord("h-old", "早先的", "1765700000000"),
                                               textRecord("m-before", "刚才的", justNow),
                                               textRecord("m-during", "页面路上到的", justNow),
                                               textRecord("m-after", "随后到的", justNow)}));
  // One live row plus three of the page's four records. The page's copy of m-during is dropped and
  // its live row stays below the page, so it comes after m-after although the page lists it
  // before.
  const std::vector<std::string> shown = {"早先的", "刚才的", "随后到的", "页面路上到的"};
  EXPECT_EQ(texts(), shown);
  // The page's newest, delivered live after it, as a broker delivers what it held.
  receive("m-after", "随后到的");
  // Delivered in the opposite order to the page's, which must not matter: both ids already have a
  // row, and no row moves.
  receive("m-before", "刚才的");
  ui.drain();
  EXPECT_EQ(texts(), shown) << "a message the page showed is shown again";
  receive("m-new", "新的");
  ui.drain();
  EXPECT_EQ(texts().back(), "新的");
  ui.layout();
  EXPECT_TRUE(ui.saveScreenshot("chat", "history-first-page-last-second"));
}

// An empty or failed first page leaves the next pull asking for what was stored before the
// screen asked, not again for the newest records (the rows that came since are shown).
TEST_F(ChatHistoryTest, APullAfterAnEmptyFirstPageAsksForWhatCameBeforeTheScreen) {
  for (const int status : {200, 500}) {
    SCOPED_TRACE(status);
    // opened and answered bracket the screen's life up to the answer. The pull's cursor must fall
    // between them, in milliseconds, whereas the first page asked with a value in seconds that lay
    // ahead of the clock.
    const std::int64_t opened = platform::nowMillis();
    push();
    http.answer(test::kHistoryPath, Json::array(), status);
    const std::int64_t answered = platform::nowMillis();
    // Without a new row the pull after the empty 200 page would send nothing, as that page marked
    // the end of the history for the rows as they were. The status in the id keeps the two rounds'
    // messages apart.
    auto a = NoxMessageHelper::FrameArgs();
    a.type = std::string(TypeText);
    a.content = std::string("新消息");
    a.msgId = "new-" + std::to_string(status);
    chat->addObject(NoxMessageHelper::createMessageFrame(a), false, false);
    chat->loadMore();
    ASSERT_EQ(http.pending(test::kHistoryPath).size(), 1u);
    const std::int64_t cursor = platform::loose::integerValue(
        http.param(*http.pending(test::kHistoryPath).front(), "lastTime"));
    EXPECT_GE(cursor, opened);
    EXPECT_LE(cursor, answered);
    http.answer(test::kHistoryPath, Json::array());
  }
}

TEST_F(ChatHistoryTest, TheHeaderStopsAfterEveryKindOfAnswer) {
  push();
  http.answer(test::kHistoryPath, Json::array());
  // The header is installed by a successful open.
  platform::NotificationCenter::defaultCenter().post(kKoxUpdateConnectStatusNotification,
                                                     Json{{"connectStatus", true}});
  ui.drain();
  http.answer(test::kReadyPath, Json{{"mainUniqueId", "mu-1"}});
  // Pushed before the connection: what came meanwhile is asked for once it is there.
  http.answer(test::kHistoryPath, Json::array());
  ui.drain();
  // A plain pointer to the header the table holds. It stays usable here because the session is not
  // opened again; another open would replace the header.
  auto* header = chat->tableView()->refreshControl();
  ASSERT_NE(header, nullptr);
  // The first page found no history for the rows as they were; a row since lets a pull ask.
  auto a = NoxMessageHelper::FrameArgs();
  a.type = std::string(TypeText);
  a.content = std::string("欢迎");
  a.msgId = "welcome-1";
  chat->addObject(NoxMessageHelper::createMessageFrame(a), false, false);
  // The empty list has to come last: it marks the end of the history, and a pull after it with the
  // same rows would send no request to answer. The text record adds a row, and the answer that is
  // no list leaves the next pull asking.
  const std::vector<Json> answers = {Json::array({textRecord("h-1", "一", "1765700000000")}),
                                     Json("not a list"), Json::array()};
  for (const Json& answer : answers) {
    header->beginRefreshing();
    chat->loadMore();
    http.answer(test::kHistoryPath, answer);
    ui.advance(1s);
    EXPECT_FALSE(header->isRefreshing()) << answer.dump();
  }
  // The end of the history again, for the same rows: nothing is asked, and the header stops.
  header->beginRefreshing();
  chat->loadMore();
  EXPECT_TRUE(http.pending(test::kHistoryPath).empty());
  ui.advance(1s);
  EXPECT_FALSE(header->isRefreshing());
}

TEST_F(ChatHistoryTest, EachKindOfRecordBecomesItsRow) {
  push();
  http.answer(test::kHistoryPath, Json::array());
  const std::string fileUrl = "https://cs.example.com/api/app/message/file?fileKey=";
  // One record and what its row must show. A kind of nullopt means no row is made; an empty text
  // or urlPrefix, or no more, means that point is not checked, so "leave message not an object"
  // pins down the kind and side but not the text.
  struct Case {
    std::string name;
    Json record;
    std::optional<std::string_view> kind;  // nullopt: no row
    std::string text = "";
    bool visitorSide = false;
    std::string urlPrefix = "";
    std::function<void(const KoxMessageFrame&)> more = nullptr;
  };
  // Fills in the common fields, then lets the case's own fields replace them, so a case may
  // override senderType. Cases of one type share an id: "visitor text" and "agent text" are both
  // u-1 and still each get a row, so this conversion does not drop repeats.
  auto rec = [](const std::string& type, Json fields) {
    Json r = {{"uniqueId", "u-" + type},       {"messageType", type}, {"senderType", "1"},
              {"createTime", "1765700000000"}, {"sender", "agent-7"}, {"visitorId", "visitor-1"}};
    // rec("2", {}) passes null, and update accepts objects only, so it is skipped and the defaults
    // stand.
    if (fields.is_object()) r.update(fields);
    return r;
  };
  // How a file record is shown depends on its name, and letter case counts: under code 3 clip.mp4
  // becomes a video while clip.MP4 stays a file, but under code 4 v.MP4 is a video and v.mov makes
  // no row. Names are percent-encoded in the link, a space as %20, and missing fields appear there
  // as the word null.
  std::vector<Case> cases = {
      {"visitor text", rec("1", {{"senderType", "2"}, {"content", "我问"}}), TypeText, "我问",
       true},
      {"agent text", rec("1", {{"content", "答复"}}), TypeText, "答复", false},
      {"system notice 3", rec("1", {{"senderType", "3"}, {"content", "已转接"}}), TypeSystem,
       "已转接"},
      {"system notice 5", rec("1", {{"senderType", "5"}, {"content", "结束"}}), TypeSystem, "结束"},
      {"empty text", rec("1", {{"content", ""}}), std::nullopt},
      {"image", rec("2", {{"senderType", "2"}, {"fileKey", "k1.jpg"}, {"fileName", "a b.jpg"}}),
       TypePic, "[图片]", true, fileUrl + "k1.jpg&fileName=a%20b.jpg&accessId=access-1&",
       [](const KoxMessageFrame& f) {
         EXPECT_EQ(f.model()->picWidth, 100);
         // The screen's downloads find or fetch its picture, as for a row that arrived.
         EXPECT_EQ(f.model()->mediaPath, "");
       }},
      {"blank file fields", rec("2", {}), TypePic, "[图片]", false,
       fileUrl + "null&fileName=null&"},
      {"file", rec("3", {{"fileKey", "k2"}, {"fileName", "报告.pdf"}}), TypeCustomFile, "", false,
       fileUrl + "k2&fileName=%E6%8A%A5%E5%91%8A.pdf&",
       [](const KoxMessageFrame& f) {
         EXPECT_EQ(f.model()->message->contentJson(), (Json{{"fileName", "报告.pdf"}}));
         EXPECT_EQ(f.model()->mediaPath, f.model()->urlPath);
       }},
      {"file named MP4 stays a file", rec("3", {{"fileKey", "k3"}, {"fileName", "clip.MP4"}}),
       TypeCustomFile},
      {"file named mp4 is a video", rec("3", {{"fileKey", "k4"}, {"fileName", "clip.mp4"}}),
       TypeVideo, "[视频]", false, fileUrl + "k4&fileName=clip.mp4&"},
      {"video MP4", rec("4", {{"senderType", "2"}, {"fileKey", "k5"}, {"fileName", "v.MP4"}}),
       TypeVideo, "[视频]", true, fileUrl + "k5&",
       [](const KoxMessageFrame& f) {
         EXPECT_EQ(f.model()->picWidth, 0) << "no stored thumbnail";
         EXPECT_EQ(f.model()->picType, "jpg");
       }},
      {"video without mp4", rec("4", {{"fileKey", "k6"}, {"fileName", "v.mov"}}), std::nullopt},
      {"rich text", rec("5", {{"content", "<p>甲</p><img src=\"https://x/a.png\">"}}), HuvRichText,
       "", false, "",
       [](const KoxMessageFrame& f) {
         // An ASSERT in this callback returns from the callback only; the loop below goes on to
         // the next case.
         const auto* elements = f.model()->message->contentListOf<RichTextMessage>();
         ASSERT_NE(elements, nullptr);
         EXPECT_FALSE(elements->empty());
       }},
      {"voice", rec("7", {{"senderType", "2"}, {"fileKey", "k7"}, {"fileName", "v.amr"}}),
       TypeVoice, "[语音]", true, fileUrl + "k7&",
       [](const KoxMessageFrame& f) { EXPECT_EQ(f.model()->message->voiceDuration, 1); }},
      {"visitor's card",
       rec("10", {{"content", R"({"subTitle":"鞋","senderType":"2"})"},
                  {"mainUniqueId", "mu-0"},
                  {"type", "card"}}),
       TypeCommodityCardDetails, "[商品卡片详情]", true, "",
       [](const KoxMessageFrame& f) {
         // The side comes from the senderType inside content, not from the record's own: this
         // record says "1" by default, its content says "2", and the row is the visitor's. The
         // record's mainUniqueId is kept in fileKey.
         EXPECT_EQ(f.model()->message->fileKey, "mu-0");
         auto card = f.model()->message->extraAs<KoxCommodityCardMessage>();
         ASSERT_NE(card, nullptr);
         EXPECT_EQ(card->subTitle, "鞋");
       }},
      {"agent's card", rec("10", {{"content", R"({"subTitle":"鞋","senderType":"1"})"}}),
       TypeCommodityCardDetails, "[商品卡片详情]", false},
      {"leave message fields",
       rec("12", {{"senderType", "2"}, {"content", R"({"a":"1","b":"2"})"}}), TypeText, "a:1\nb:2",
       true},
      {"leave message not an object", rec("12", {{"content", "[1,2]"}}), TypeText, ""},
      {"leave message empty", rec("12", {{"content", ""}}), std::nullopt},
      {"survey",
       rec("27", {{"content", "x"}, {"alreadyInvestigation", "1"}, {"mainUniqueId", "mu-old"}}),
       TypeInvestigation, "", false, "",
       [](const KoxMessageFrame& f) {
         // An answered survey of an earlier session stays answered, and stays that session's.
         EXPECT_EQ(f.model()->message->extraJson(), (Json{{"alreadyInvestigation", "1"},
                                                          {"uniqueId", "u-27"},
                                                          {"mainUniqueId", "mu-old"}}));
       }},
      {"survey empty", rec("27", {{"content", ""}}), std::nullopt},
      {"tags", rec("30", {{"content", R"({"text":"请选","data":["{\"name\":\"甲\"}"]})"}}),
       TypeTextTag, "", false, "",
       [](const KoxMessageFrame& f) {
         auto model = f.model()->message->contentAs<OvraMessageTextTagModel>();
         ASSERT_NE(model, nullptr);
         EXPECT_EQ(model->text, "请选");
         EXPECT_EQ(model->tags.size(), 1u);
       }},
      {"unknown code", rec("99", {{"content", "x"}}), std::nullopt},
  };
  // These eight codes give the same kind of row, a list of cards parsed from content.
  for (const char* robot : {"6", "14", "15", "16", "17", "18", "19", "20"}) {
    Case c{std::string("robot ") + robot,
           rec(robot, {{"content", R"([{"type":"5","text":"<p>甲</p>"},{"type":"15"}])"},
                       {"robotProvider", "prov"}}),
           TypeRobotCombination};
    c.more = [](const KoxMessageFrame& f) {
      const auto* cards = f.model()->message->contentListOf<CombinationMessage>();
      ASSERT_NE(cards, nullptr);
      ASSERT_EQ(cards->size(), 2u);
      EXPECT_EQ((*cards)[0]->robotProvider, "prov");
      EXPECT_EQ((*cards)[1]->type, "15");
    };
    cases.push_back(c);
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto row = convert(c.record);
    ASSERT_EQ(row.has_value(), c.kind.has_value());
    if (!row) continue;
    const auto& model = *(*row)->model();
    EXPECT_EQ(model.message->type, *c.kind);
    if (!c.text.empty()) {
      EXPECT_EQ(model.message->contentText(), c.text);
    }
    EXPECT_EQ(model.isSender, c.visitorSide);
    EXPECT_EQ(model.message->messageId, c.record.value("uniqueId", ""));
    EXPECT_EQ(model.message->deliveryState, DeliveryState::Sent);
    if (!c.urlPrefix.empty()) {
      // A backward search from position 0 can match at 0 alone, so this is a starts-with test. The
      // link goes on after the prefix, and of its signature only the presence is checked.
      EXPECT_EQ(model.urlPath.rfind(c.urlPrefix, 0), 0u) << model.urlPath;
      EXPECT_NE(model.urlPath.find("&sign="), std::string::npos);
    }
    if (c.more) c.more(**row);
  }
}

TEST_F(ChatHistoryTest, APendingCardIsOfferedOnceAfterTheFirstPageWhileTheSessionStarts) {
  auto card = std::make_shared<OvraClientKitCommodityCardOption>();
  card->subTitle = "运动鞋";
  auto& save = OnlineDataSave::shareOnlineDataSave();
  // The offer is made while the session's saved state is StartStatus, and making it moves the
  // state to RunningStatus. That change, not a flag of the screen, is what stops a second screen
  // from offering again.
  save.saveMainUniqueIdRunningStatus("mu-1", "StartStatus");
  push(card);
  http.answer(test::kHistoryPath, Json::array({textRecord("h-0", "最早", "1765700000000")}));
  ASSERT_EQ(chat->dataSource().size(), 2u);
  const auto& offer = *chat->dataSource().back()->model();
  EXPECT_EQ(offer.message->type, TypeCommodityCard);
  EXPECT_TRUE(offer.isSender);
  EXPECT_EQ(offer.message->from, "visitor-1");
  EXPECT_EQ(offer.message->to, "endpoint-1");
  EXPECT_EQ(offer.message->deliveryState, DeliveryState::Sent);
  // Compares the pointers: the row carries the host's own card object, not a copy.
  EXPECT_EQ(offer.message->extraAs<OvraClientKitCommodityCardOption>(), card);
  EXPECT_EQ(save.getMainUniqueIdRunningStatus("mu-1"), "RunningStatus");

  // A later page, and a second screen of the same session, offer nothing more.
  chat->loadMore();
  http.answer(test::kHistoryPath, Json::array());
  EXPECT_EQ(chat->dataSource().size(), 2u);
  push(card);
  http.answer(test::kHistoryPath, Json::array());
  EXPECT_TRUE(chat->dataSource().empty());

  // Without a card, or with a session in another state, there is no offer either.
  save.saveMainUniqueIdRunningStatus("mu-1", "StartStatus");
  push(nullptr);
  http.answer(test::kHistoryPath, Json::array());
  EXPECT_TRUE(chat->dataSource().empty());
  EXPECT_EQ(save.getMainUniqueIdRunningStatus("mu-1"), "StartStatus");
  save.saveMainUniqueIdRunningStatus("mu-1", "ClosedStatus");
  push(card);
  http.answer(test::kHistoryPath, Json::array());
  EXPECT_TRUE(chat->dataSource().empty());

  // A failed first page still offers it.
  save.saveMainUniqueIdRunningStatus("mu-1", "StartStatus");
  push(card);
  // The offer follows the answer to the first page, whether that succeeded or not; the card is
  // then the only row.
  http.answer(test::kHistoryPath, Json(), 500);
  ASSERT_EQ(chat->dataSource().size(), 1u);
  EXPECT_EQ(chat->dataSource().front()->model()->message->type, TypeCommodityCard);
}

TEST_F(ChatHistoryTest, OlderRowsDoNotMoveTheTableToTheBottom) {
  push();
  Json page = Json::array();
  for (int i = 0; i < 20; ++i) {
    page.push_back(textRecord("h-" + std::to_string(i), "第" + std::to_string(i) + "条",
                              std::to_string(1765700000000 + i * 1000)));
  }
  http.answer(test::kHistoryPath, page);
  ui.advance(2s);
  ui.layout();
  auto* table = chat->tableView();
  // The rows must be taller than the table, or top and bottom would be the same place and the
  // scroll checks would prove nothing.
  ASSERT_GT(table->contentSize().height(), table->bounds().height());
  EXPECT_NEAR(table->contentOffset().y() + table->bounds().height(), table->contentSize().height(),
              1.0)
      << "the first page ends at the bottom";
  EXPECT_EQ(test::blankNameBands(*chat->tableView()), std::vector<std::string>{})
      << "every shown row has its sender's name";
  ASSERT_TRUE(ui.saveScreenshot("chat", "history-first-page"));

  // The visitor scrolled to the top and pulls: the older rows go above, the table stays.
  table->setContentOffset(QPointF(0, 0), false);
  // The first page has scrolled already, so the later count is compared with this one and not with
  // zero.
  const int scrolls = chat->innerScrolls;
  chat->loadMore();
  http.answer(test::kHistoryPath, Json::array({textRecord("o-0", "更早甲", "1765600000000"),
                                               textRecord("o-1", "更早乙", "1765600001000")}));
  ui.advance(2s);
  ui.layout();
  // No further scroll to the bottom, and the offset is still 0: of the 20 + 2 rows the two older
  // ones are now at the top, in view.
  EXPECT_EQ(chat->innerScrolls, scrolls);
  EXPECT_EQ(table->contentOffset().y(), 0);
  EXPECT_EQ(table->numberOfRowsInSection(0), 22);
  EXPECT_EQ(chat->dataSource().front()->model()->message->contentText(), "更早甲");
  EXPECT_EQ(test::blankNameBands(*chat->tableView()), std::vector<std::string>{})
      << "every shown row has its sender's name";
  ASSERT_TRUE(ui.saveScreenshot("chat", "history-older-page"));
}

}  // namespace
}  // namespace ovra
