// Incoming messages on the conversation screen beyond plain text: the row each content kind
// becomes (kind, shown text, side, sender and receiver), the two closing paths, video
// thumbnails made off the main queue, and what the screen prepares when a session opens:
// the rich-text id list of the last session removes its welcome marks, a pull on the table
// asks for older rows.
#include <gtest/gtest.h>
#include <QPointer>

#include <filesystem>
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
#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientKit/Chat/Tool/NoxWelcomeMarkStore.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageBaseCell.h"
#include "OvraClientKit/Chat/View/cell/NoxMessageTopTimeView.h"
#include "OvraClientKit/Chat/ViewController/KoxChatBoxViewController.h"
#include "OvraClientKit/Chat/ViewController/OvraCustomerChatVC.h"
#include "OvraClientKit/Src/OvraClientKit.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/ChatLeaveReceiveMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/FileMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/ImageMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/KoxCommodityCardMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/OvraMessageTextTagModel.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/RichTextMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/TextMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/VideoMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/VoiceMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/ChatBridgeMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/ChatCloseMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/ChatInvestigationMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/RobotBridgeMessage.h"
#include "OvraClientLib/OnLine/OnlineRequest/Model/OnlineClientInfoModel.h"
#include "OvraClientLib/OnLine/OnlineRequest/Model/RepliedMessageModel.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "OvraClientLib/Src/Message/OvraMessage.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/Http.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/TextView.h"
#include "tests/support/media-video/MediaTestSupport.h"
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

// Counts the calls to loadMore and still runs the real one, so a pull on the table can be told
// from a page asked for in another way.
class PagingChat : public OvraCustomerChatVC {
 public:
  int loadMores = 0;
  void loadMore() override {
    ++loadMores;
    OvraCustomerChatVC::loadMore();
  }
};

// Fixture with one screen, a fake network held by the test and messages posted as notifications.
// Its members are public because table cases call receive through a ChatIncomingTest reference,
// and C++ does not let a test, which is a derived class, reach protected members that way.
class ChatIncomingTest : public ::testing::Test {
 public:
  void SetUp() override {
    auto& save = test::prepareChatScreen(http);
    save.saveAppSetting(R"({"investigation":{"welcome":"请评价"}})");
  }
  // Takes the screen off the stack, drops the references, then drains the queue, so work left
  // behind by the screen runs while the HTTP fake and the sandbox are still there. The hooks, the
  // mark store and the shared client are reset last, so they do not carry over into the next test.
  void TearDown() override {
    if (nav) nav->setViewControllers({}, false);
    chat.reset();
    nav.reset();
    ui.drain();
    test::clearCellHooks();
    NoxWelcomeMarkStore::resetForTesting();
    platform::HttpClient::setShared(nullptr);
  }
  // Shows a fresh screen with its first page answered by an empty list, so the row count starts at
  // zero. The session is not open yet; a test that needs the refresh header or the rich-text id
  // list calls open() next.
  void push() {
    if (nav) nav->setViewControllers({}, false);
    chat = std::make_shared<PagingChat>();
    nav = test::pushChat(ui, chat);
    // No history before this conversation.
    http.answer(test::kHistoryPath, Json::array());
    ui.drain();
    ui.layout();
  }
  // The connection comes up and the service accepts the session.
  void open() {
    platform::NotificationCenter::defaultCenter().post(kKoxUpdateConnectStatusNotification,
                                                       Json{{"connectStatus", true}});
    ui.drain();
    http.answer(test::kReadyPath, Json{{"mainUniqueId", "mu-1"}, {"visitorId", "visitor-1"}});
    ui.drain();
    // Held completions keep their screens; earlier screens must not see later messages.
    http.calls.clear();
    // Being an ASSERT in a helper, this leaves only open() on failure; the test that called it
    // goes on.
    ASSERT_TRUE(chat->isOpenSession());
  }
  // Posts a message from agent-7 to visitor-1. The row is there when the call returns, with no
  // drain needed; work the screen puts off, such as a video's thumbnail or the write of the id
  // list, comes later. Messages sent without an id share m-1.
  template <class C>
  void receive(const std::string& type, std::shared_ptr<C> content,
               const std::string& msgId = "m-1") {
    auto m = std::make_shared<OvraMessage>("uuid-" + msgId, msgId, type, "agent-7", "visitor-1",
                                           std::move(content), 3, 2, test::kRecordTime);
    platform::NotificationCenter::defaultCenter().post(kKoxMessageReceivedNotification, m);
  }
  const KoxMessageModel& lastModel() const { return *chat->dataSource().back()->model(); }

  test::UiTestDriver ui;
  test::ScopedSandbox sandbox;
  HeldHttp http;
  std::shared_ptr<platform::NavigationController> nav;
  std::shared_ptr<PagingChat> chat;
};

TEST_F(ChatIncomingTest, EachContentKindBecomesItsRow) {
  // The senderType inside the card decides the side: "1" gives the agent's row, "2" the visitor's.
  // For "2" sender and receiver are swapped as well, since the envelope from receive names agent-7
  // as the sender either way.
  auto card = [](const char* senderType) {
    auto c = std::make_shared<KoxCommodityCardMessage>();
    c->subTitle = "商品";
    c->senderType = senderType;
    return c;
  };
  auto image = std::make_shared<ImageMessage>();
  image->imgUrlPath = "https://files.example.com/p.jpg?sign=s";
  auto video = std::make_shared<VideoMessage>();
  video->videoUrlPath = "https://files.example.com/v.mp4?sign=s";
  auto videoFile = std::make_shared<FileMessage>();
  videoFile->type = std::string(TypeVideo);
  videoFile->fileUrlPath = "https://files.example.com/f.mp4?sign=s";
  auto file = std::make_shared<FileMessage>();
  file->content = R"({"fileKey":"k","fileName":"报告.pdf"})";
  file->fileUrlPath = "https://files.example.com/f.pdf?sign=s";
  auto voice = std::make_shared<VoiceMessage>();
  voice->voiceUrlPath = "https://files.example.com/a.mp4?sign=s";
  // The receipt's text row stands on the visitor's side although its envelope names agent-7 as the
  // sender; unlike the visitor's card, it keeps from and to as they came.
  auto receipt = std::make_shared<ChatLeaveReceiveMessage>();
  receipt->textContent = "姓名:张三";
  auto tags = std::make_shared<OvraMessageTextTagModel>();
  tags->text = "请选择";

  // One message and the row it must give. send is a closure because the content types differ and
  // receive is a template on them. An empty urlPath means the row has no link; pic is compared
  // where a case gives a size, and for videos.
  struct Case {
    std::string type;
    std::function<void()> send;
    std::string_view kind;
    std::string originalType;
    std::string shown;  // the record's text ("" for kinds that carry a model)
    bool visitorSide;
    std::string from, to;
    std::string urlPath;
    QSize pic;
  };
  const std::string url = "https://files.example.com/";
  // The closures hold the messages above by reference and run inside this test, while those still
  // exist. The order of the cases matters: the checks after the loop pick rows by index.
  const Case cases[] = {
      {"KoxCommodityCardMessage",
       [&] { receive("KoxCommodityCardMessage", card("1")); },
       TypeCommodityCardDetails,
       "KoxCommodityCardMessage",
       "[商品卡片详情]",
       false,
       "agent-7",
       "visitor-1",
       "",
       {}},
      {"KoxCommodityCardMessage",
       [&] { receive("KoxCommodityCardMessage", card("2")); },
       TypeCommodityCardDetails,
       "KoxCommodityCardMessage",
       "[商品卡片详情]",
       true,
       "visitor-1",
       "agent-7",
       "",
       {}},
      {"ImageMessage",
       [&] { receive("ImageMessage", image); },
       TypePic,
       "image",
       "[图片]",
       false,
       "agent-7",
       "visitor-1",
       image->imgUrlPath,
       {100, 100}},
      {"VideoMessage",
       [&] { receive("VideoMessage", video); },
       TypeVideo,
       "video",
       "[视频]",
       false,
       "agent-7",
       "visitor-1",
       video->videoUrlPath,
       {0, 0}},
      {"FileMessage",
       [&] { receive("FileMessage", videoFile); },
       TypeVideo,
       "video",
       "[视频]",
       false,
       "agent-7",
       "visitor-1",
       videoFile->fileUrlPath,
       {84, 150}},
      {"FileMessage",
       [&] { receive("FileMessage", file); },
       TypeCustomFile,
       "file",
       file->content,
       false,
       "agent-7",
       "visitor-1",
       file->fileUrlPath,
       {}},
      {"VoiceMessage",
       [&] { receive("VoiceMessage", voice); },
       TypeVoice,
       "voice",
       "[语音]",
       false,
       "agent-7",
       "visitor-1",
       voice->voiceUrlPath,
       {}},
      {"ChatLeaveReceiveMessage",
       [&] { receive("ChatLeaveReceiveMessage", receipt); },
       TypeText,
       "ChatLeaveReceiveMessage",
       "姓名:张三",
       true,
       "agent-7",
       "visitor-1",
       "",
       {}},
      {"MessageTextTag",
       [&] { receive("MessageTextTag", tags); },
       TypeTextTag,
       "MessageTextTag",
       "",
       false,
       "agent-7",
       "visitor-1",
       "",
       {}},
  };
  push();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type + " " + std::string(c.kind));
    const std::size_t before = chat->dataSource().size();
    c.send();
    // The nine messages all carry the id m-1 and each still adds a row: a repeated id among live
    // messages does not stop the row.
    ASSERT_EQ(chat->dataSource().size(), before + 1);
    const auto& model = lastModel();
    const auto& record = *model.message;
    EXPECT_EQ(record.type, c.kind);
    EXPECT_EQ(record.contentText(), c.shown);
    EXPECT_EQ(model.isSender, c.visitorSide);
    EXPECT_EQ(record.from, c.from);
    EXPECT_EQ(record.to, c.to);
    EXPECT_EQ(record.messageId, "m-1");
    EXPECT_EQ(record.deliveryState, DeliveryState::Sent);
    EXPECT_EQ(model.urlPath, c.urlPath);
    if (!c.urlPath.empty() && c.kind != TypePic) {
      EXPECT_EQ(model.mediaPath, c.urlPath);
    }
    // A video without a thumbnail expects {0, 0}, which QSize also calls empty, so the kind has to
    // bring it into the comparison. The video sent as a file has 84 by 150 from the start.
    if (!c.pic.isEmpty() || c.kind == TypeVideo) {
      EXPECT_EQ(QSize(model.picWidth, model.picHeight), c.pic);
    }
  }
  // Indices follow the table: 0 is the agent's card, 6 the voice message, 8 the tags. The tag
  // model is compared by pointer, so the row holds the object that arrived.
  const auto& rows = chat->dataSource();
  EXPECT_EQ(rows[0]->model()->message->extraAs<KoxCommodityCardMessage>()->subTitle, "商品");
  EXPECT_EQ(rows[6]->model()->message->voiceDuration, 1000) << "a remote voice shows 1 s";
  EXPECT_EQ(rows[8]->model()->message->contentAs<OvraMessageTextTagModel>(), tags);
}

TEST_F(ChatIncomingTest, RichTextAndSurveyRowsCarryTheirModelsAndExtras) {
  push();
  auto rich =
      RichTextMessage::initMessageWithContent("<p>您好，<a href=\"https://x.cn\">链接</a></p>");
  ASSERT_TRUE(rich);
  rich->repliedMessage = std::make_shared<RepliedMessageModel>();
  rich->repliedMessage->content = "原消息";
  receive("RichTextMessage", rich, "r-1");
  const auto& richRecord = *lastModel().message;
  EXPECT_EQ(richRecord.type, HuvRichText);
  ASSERT_TRUE(richRecord.contentListOf<RichTextMessage>());
  EXPECT_EQ(*richRecord.contentListOf<RichTextMessage>(), rich->elements);
  EXPECT_EQ(richRecord.extraAs<RepliedMessageModel>(), rich->repliedMessage);

  auto survey = std::make_shared<ChatInvestigationMessage>();
  receive("ChatInvestigationMessage", survey, "s-1");
  ASSERT_EQ(chat->dataSource().size(), 2u) << "without isClose only the survey row";
  const auto& surveyRecord = *lastModel().message;
  EXPECT_EQ(surveyRecord.type, TypeInvestigation);
  // The survey row carries the whole saved app setting, JSON and all, not the welcome text from
  // within it.
  EXPECT_EQ(surveyRecord.contentText(), OnlineDataSave::shareOnlineDataSave().getAppSetting());
  // The survey keeps the session it came in (the saved one, when its payload names none).
  EXPECT_EQ(surveyRecord.extraJson().value_or(Json()),
            (Json{{"alreadyInvestigation", "0"}, {"uniqueId", "s-1"}, {"mainUniqueId", "mu-1"}}));
  EXPECT_TRUE(chat->chatCloseView()->isHidden());
}

// Two ways to end a conversation, told apart by the rows they leave; what happens to the input
// box, the draft and the table is the same for both.
TEST_F(ChatIncomingTest, ASurveyThatClosesAndAClosingMessageBothEndTheConversation) {
  struct Case {
    const char* name;
    std::function<void(ChatIncomingTest&)> send;
    // The survey that closes leaves its own row and a text row though its end text is empty; the
    // closing message with a blank end text leaves none.
    std::vector<std::string_view> rows;
  };
  const Case cases[] = {
      {"survey with isClose, empty end text",
       [](ChatIncomingTest& t) {
         auto c = std::make_shared<ChatInvestigationMessage>();
         c->isClose = true;
         t.receive("ChatInvestigationMessage", c);
       },
       {TypeInvestigation, TypeText}},
      {"closing message, blank end text",
       [](ChatIncomingTest& t) {
         auto c = std::make_shared<ChatCloseMessage>();
         c->endMessage = "  ";
         t.receive("ChatCloseMessage", c);
       },
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    push();
    // A draft is put both in the editor and in the saved input, so the checks below can see each
    // of them cleared.
    chat->chatBoxVC()->textView()->setText(QStringLiteral("没发完"));
    OnlineDataSave::shareOnlineDataSave().saveUserInputText("没发完");
    c.send(*this);
    std::vector<std::string_view> kinds;
    for (const auto& row : chat->dataSource()) kinds.push_back(row->model()->message->type);
    EXPECT_EQ(kinds, c.rows);
    EXPECT_TRUE(chat->chatBoxVC()->view()->isHidden());
    EXPECT_FALSE(chat->chatCloseView()->isHidden());
    EXPECT_TRUE(chat->chatBoxVC()->textView()->text().isEmpty());
    EXPECT_EQ(OnlineDataSave::shareOnlineDataSave().getUserInputText(), "");
    EXPECT_EQ(chat->tableView()->frame().height(), chat->chatCloseView()->frame().y());
  }
}

// Follows one id list from session to session: rich-text ids are collected after an open, written
// to a file a little later, and at the next open the marks of the listed ids are removed. The
// rounds at the end repeat that open with the list intact, missing and damaged.
TEST_F(ChatIncomingTest, RichTextIdsOfASessionRemoveTheirWelcomeMarksAtTheNextOpen) {
  push();
  auto rich = [] { return RichTextMessage::initMessageWithContent("<p>欢迎</p>"); };
  receive("RichTextMessage", rich(), "before-open");
  EXPECT_FALSE(chat->needDelRichTextIds()) << "no list before the first open";
  EXPECT_FALSE(platform::isRegularFile(NoxWelcomeMarkStore::richTextIdListFile()));

  open();
  receive("RichTextMessage", rich(), "r-1");
  receive("RichTextMessage", rich(), "r-2");
  const std::vector<std::string> listed{"r-1", "r-2"};
  EXPECT_FALSE(platform::isRegularFile(NoxWelcomeMarkStore::richTextIdListFile()))
      << "written once for the ids of a moment, not per message";
  // Moves the clock by the screen's own write delay; the two ids then reach the file together, in
  // order of arrival.
  ui.advance(OvraCustomerChatVC::kRichTextIdsWriteDelay);
  EXPECT_EQ(NoxWelcomeMarkStore::readRichTextIds(), listed);
  EXPECT_EQ(chat->needDelRichTextIds(), listed);
  EXPECT_FALSE(platform::UserDefaults::standard().contains("r-1")) << "not a shared setting";

  struct Case {
    const char* name;
    std::optional<std::string> listFile;  // nullopt: the list as the last session wrote it
    bool listedMarksRemoved;
  };
  const Case cases[] = {{"written list", std::nullopt, true},
                        {"missing list", std::string(), false},
                        {"damaged list", std::string("[\"r-1\", 7"), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& marks = NoxWelcomeMarkStore::shared();
    // Marks for the two listed ids and for one that was never listed, whose survival shows that
    // the cleanup goes by the list and does not clear the store.
    for (const char* id : {"r-1", "r-2", "other"}) ASSERT_TRUE(marks.writeMark(id));
    const auto file = NoxWelcomeMarkStore::richTextIdListFile();
    // Three states of the list: nullopt leaves the file as it is, an empty string deletes it, and
    // other text replaces it, here with an array that is cut off before its closing bracket.
    if (c.listFile && c.listFile->empty()) std::filesystem::remove(file);
    if (c.listFile && !c.listFile->empty()) {
      ASSERT_TRUE(platform::writeFileAtomically(file, *c.listFile));
    }
    push();
    open();
    EXPECT_EQ(chat->needDelRichTextIds(), std::vector<std::string>{}) << "a new session's list";
    // A list that cannot be read removes nothing, not even r-1, which the damaged text names
    // before it breaks off.
    EXPECT_EQ(marks.hasMark("r-1"), !c.listedMarksRemoved);
    EXPECT_EQ(marks.hasMark("r-2"), !c.listedMarksRemoved);
    EXPECT_TRUE(marks.hasMark("other"));
    ASSERT_TRUE(NoxWelcomeMarkStore::writeRichTextIds(listed));
  }
}

TEST_F(ChatIncomingTest, AFloodOfRichTextKeepsABoundedIdListWrittenOnce) {
  push();
  open();
  const std::size_t kept = OvraCustomerChatVC::kRichTextIdsKept;
  const std::size_t flood = kept * 3 + 7;
  for (std::size_t i = 0; i < flood; ++i) {
    receive("RichTextMessage", RichTextMessage::initMessageWithContent("<p>刷屏</p>"),
            "f-" + std::to_string(i));
  }
  ASSERT_TRUE(chat->needDelRichTextIds());
  // The list may run up to a quarter over the kept number. If kept were 100, 307 messages would
  // come in and the list could hold at most 125 ids, the newest at the back.
  EXPECT_LE(chat->needDelRichTextIds()->size(), kept + kept / 4);
  EXPECT_EQ(chat->needDelRichTextIds()->back(), "f-" + std::to_string(flood - 1));
  EXPECT_FALSE(platform::isRegularFile(NoxWelcomeMarkStore::richTextIdListFile()));
  ui.advance(OvraCustomerChatVC::kRichTextIdsWriteDelay);
  const auto written = NoxWelcomeMarkStore::readRichTextIds();
  ASSERT_EQ(written.size(), chat->needDelRichTextIds()->size());
  EXPECT_EQ(written.back(), "f-" + std::to_string(flood - 1)) << "the newest are kept";
  // The ids of a screen that goes before its write are written as it goes.
  receive("RichTextMessage", RichTextMessage::initMessageWithContent("<p>最后</p>"), "last");
  nav->setViewControllers({}, false);
  nav.reset();
  chat.reset();
  // A held completion can keep the screen alive; clearing the calls lets it really go, which is
  // what brings on the write checked below. The clock is not advanced, so the delay cannot have
  // caused it.
  http.calls.clear();
  ui.drain();
  EXPECT_EQ(NoxWelcomeMarkStore::readRichTextIds().back(), "last");
}

TEST_F(ChatIncomingTest, PullingTheTableAsksForOlderRowsOnceTheSessionIsOpen) {
  push();
  // The refresh header is put in by a successful open, so before that there is nothing to pull.
  EXPECT_EQ(chat->tableView()->refreshControl(), nullptr);
  open();
  platform::RefreshControl* header = chat->tableView()->refreshControl();
  ASSERT_NE(header, nullptr);
  // The first page found no history for the rows as they were; a row since lets a pull ask.
  chat->addObject(test::row(test::rowArgs(TypeText, std::string("欢迎"), false)), false, false);
  // The drag works in window coordinates, so the point in the table is converted first; nullptr
  // stands for the window.
  const QPointF from = chat->tableView()->convertPointTo(QPointF(187, 100), nullptr);
  // Moves 200 points down in ten steps and keeps the finger down. It then rests for 200 ms and is
  // lifted at the same point, so the pull ends without a fling.
  ui.drag(from, from + QPointF(0, 200), 10, 16ms, /*lift=*/false);
  ui.advance(200ms);
  ui.touchUp(from + QPointF(0, 200));
  ui.advance(1s);
  EXPECT_EQ(chat->loadMores, 1);
  // open() cleared the recorded calls, so the first page is not in this count: the one request is
  // the pull's.
  EXPECT_EQ(http.count(test::kHistoryPath), 1);
  http.answer(test::kHistoryPath, Json::array());
  ui.advance(1s);
  EXPECT_FALSE(header->isRefreshing()) << "no older rows: the header goes away";

  // The old header is deleted by the next open, so it is watched through a QPointer, which turns
  // null by itself; the plain pointer would dangle.
  QPointer<platform::RefreshControl> first(header);
  chat->openSession();
  http.answer(test::kReadyPath, Json{{"mainUniqueId", "mu-1"}, {"visitorId", "visitor-1"}});
  ui.drain();
  EXPECT_TRUE(first.isNull()) << "each open installs a new header";
  EXPECT_NE(chat->tableView()->refreshControl(), nullptr);
  EXPECT_EQ(chat->loadMores, 1);
}

TEST_F(ChatIncomingTest, AVideoWithoutAStoredThumbnailGetsOneFromItsFirstFrame) {
  // A real clip is written so that there is a first frame to read. Its 160 by 120 differs from the
  // 0 by 0 a video row starts with and from the 84 by 150 of a video sent as a file, so the size
  // shows that it came from the frame.
  test::ClipSpec spec;
  spec.width = 160;
  spec.height = 120;
  spec.frames = 4;
  spec.audio = false;
  const std::string clip = (platform::Paths::tmp() / "clip.mp4").string();
  ASSERT_TRUE(test::writeClip(ui.queue(), clip, spec));
  push();
  auto video = std::make_shared<VideoMessage>();
  video->videoUrlPath = "file://" + clip;
  receive("VideoMessage", video, "v-1");
  auto row = chat->dataSource().back();
  EXPECT_EQ(row->model()->picWidth, 0) << "the frame is read off the main queue";
  ASSERT_TRUE(test::waitUntil(ui.queue(), [&] { return row->model()->picWidth > 0; }));
  EXPECT_EQ(QSize(row->model()->picWidth, row->model()->picHeight), QSize(160, 120));
  // The shown video row has stored its bubble still at the first layout's size by now, and
  // the layout prefers a stored still: the height follows that, not the frame's own shape.
  EXPECT_NE(row->bubbleViewF.height(), 140.0) << "laid out again";
  const std::string stored = NoxMediaManager::sharedManager().smallImgPath("v-1");
  EXPECT_TRUE(platform::isRegularFile(stored));

  // The same message again finds the stored thumbnail at once.
  receive("VideoMessage", video, "v-1");
  // No wait this time: the still is stored under the message id, so the second v-1 has its size as
  // soon as its row is made.
  EXPECT_EQ(chat->dataSource().back()->model()->picWidth, 160);
}

TEST_F(ChatIncomingTest, AConversationWithCardsMediaFilesAndReceipts) {
  push();
  open();
  auto card = std::make_shared<KoxCommodityCardMessage>();
  card->subTitle = "无线耳机";
  card->price = "¥299";
  card->senderType = "2";
  receive("KoxCommodityCardMessage", card, "c-1");
  receive("RichTextMessage",
          RichTextMessage::initMessageWithContent(
              "<p>您好，请查看<a href=\"https://x.cn\">说明</a></p>"),
          "r-1");
  auto image = std::make_shared<ImageMessage>();
  image->imgUrlPath = "https://files.example.com/p.jpg";
  receive("ImageMessage", image, "p-1");
  auto file = std::make_shared<FileMessage>();
  file->content = R"({"fileKey":"k","fileName":"报告.pdf","fileSize":"20480"})";
  file->fileUrlPath = "https://files.example.com/f.pdf";
  receive("FileMessage", file, "f-1");
  auto voice = std::make_shared<VoiceMessage>();
  voice->voiceUrlPath = "https://files.example.com/a.amr";
  receive("VoiceMessage", voice, "a-1");
  auto receipt = std::make_shared<ChatLeaveReceiveMessage>();
  receipt->textContent = "姓名:张三\n电话:13800000000";
  receive("ChatLeaveReceiveMessage", receipt, "l-1");
  ui.advance(1s);
  ui.layout();
  // Each message is its own row, of its kind and on its side; the card the visitor sent shows
  // as theirs, from them to the agent (the envelope names the agent as its sender).
  struct Expected {
    std::string messageId;
    std::string_view kind;
    bool visitorSide;
    std::string from, to;
  };
  // The two rows on the visitor's side differ in their names: for the card c-1 sender and receiver
  // are swapped, for the receipt l-1 they stay as the envelope had them.
  const Expected expected[] = {
      {"c-1", TypeCommodityCardDetails, true, "visitor-1", "agent-7"},
      {"r-1", HuvRichText, false, "agent-7", "visitor-1"},
      {"p-1", TypePic, false, "agent-7", "visitor-1"},
      {"f-1", TypeCustomFile, false, "agent-7", "visitor-1"},
      {"a-1", TypeVoice, false, "agent-7", "visitor-1"},
      {"l-1", TypeText, true, "agent-7", "visitor-1"},
  };
  const auto& rows = chat->dataSource();
  ASSERT_EQ(rows.size(), std::size(expected));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& e = expected[i];
    SCOPED_TRACE(e.messageId);
    const auto& model = *rows[i]->model();
    EXPECT_EQ(model.message->messageId, e.messageId);
    EXPECT_EQ(model.message->type, e.kind);
    EXPECT_EQ(model.isSender, e.visitorSide);
    EXPECT_EQ(model.message->from, e.from);
    EXPECT_EQ(model.message->to, e.to);
  }
  const auto& card0 = *rows[0]->model()->message;
  ASSERT_TRUE(card0.extraAs<KoxCommodityCardMessage>());
  EXPECT_EQ(card0.extraAs<KoxCommodityCardMessage>()->subTitle, "无线耳机");
  // The screen draws them so: the visitor's bubbles on the right half, the agent's on the left
  // (the card details span the table, in the colour of their side).
  for (std::size_t i = 1; i < rows.size(); ++i) {
    SCOPED_TRACE(expected[i].messageId);
    const QRectF bubble = rows[i]->bubbleViewF;
    const double width = chat->tableView()->bounds().width();
    // One comparison for both sides: a centre right of the middle must go with visitorSide true,
    // one at or left of it with false.
    EXPECT_EQ(bubble.center().x() > width / 2, expected[i].visitorSide);
  }
  EXPECT_EQ(test::blankNameBands(*chat->tableView()), std::vector<std::string>{})
      << "every shown row has its sender's name";
  EXPECT_TRUE(ui.saveScreenshot("chat", "incoming-kinds"));
}

TEST_F(ChatIncomingTest, TheRobotsRowsShowTheRobotsNameFromTheFirstOne) {
  // A row that asks for its sender's profile asks as for an agent; the service answers such
  // a question with the agent's name, whoever the sender is.
  std::vector<std::string> rowAsked;
  // The robot's name must come from its bridge message, before any profile answer. This hook
  // answers each question at once with the agent's name, so a row that asked about robot-01 would
  // show the wrong one, and rowAsked would hold the id.
  NoxChatMessageBaseCell::setProfileRequestForTesting(
      [&](const std::string& sender, const std::string&, auto success, auto) {
        rowAsked.push_back(sender);
        auto agent = std::make_shared<OnlineClientInfoModel>();
        agent->nickName = "客服小欧";
        success(agent);
      });
  push();
  open();
  receive("RobotBridgeMessage",
          RobotBridgeMessage::initMessageWithContent(
              R"({"robotNickName":"智能助手小欧","robotId":"robot-01"})"),
          "m-bridge");
  ui.drain();
  // Built by hand, as receive() has a fixed sender and these must come from robot-01.
  for (int i = 0; i < 2; ++i) {
    auto text = TextMessage::initMessageWithContent(
        Json{{"content", i == 0 ? "您好，我是智能助手小欧。" : "请问有什么可以帮您？"}}.dump());
    auto m = std::make_shared<OvraMessage>("uuid-r" + std::to_string(i), "m-r" + std::to_string(i),
                                           "TextMessage", "robot-01", "visitor-1", text, 3, 2,
                                           test::kRecordTime + i);
    platform::NotificationCenter::defaultCenter().post(kKoxMessageReceivedNotification, m);
  }
  ui.advance(1s);
  ui.layout();
  // A row without such a cell gives "<no cell>", so the comparison fails with a readable text
  // instead of reading through null.
  auto nameOfRow = [&](int row) {
    auto* cell = dynamic_cast<NoxChatMessageBaseCell*>(
        chat->tableView()->cellForRowAtIndexPath(platform::IndexPath::forRow(row, 0)));
    return cell ? cell->nameLabel()->text().toStdString() : std::string("<no cell>");
  };
  const int last = static_cast<int>(chat->dataSource().size()) - 1;
  ASSERT_GE(last, 1);
  EXPECT_EQ(nameOfRow(last - 1), "智能助手小欧");
  EXPECT_EQ(nameOfRow(last), "智能助手小欧");
  EXPECT_EQ(std::count(rowAsked.begin(), rowAsked.end(), "robot-01"), 0)
      << "no agent's answer may name the robot's rows";
  // The robot's own profile, asked for with its bridge, keeps the name.
  ASSERT_EQ(http.count("/api/app/client_info"), 1);
  // This request goes through the HTTP fake, not the cells' hook, and was sent for the bridge. An
  // answer with the same name must leave the row as it was, and the name must also be found under
  // the robot's id.
  http.answer("/api/app/client_info", Json{{"nickName", "智能助手小欧"}, {"avatar", ""}});
  ui.advance(1s);
  ui.layout();
  EXPECT_EQ(nameOfRow(last), "智能助手小欧");
  EXPECT_EQ(NoxMediaManager::sharedManager().getHeadNameWithUserId("robot-01"), "智能助手小欧");
  // The first row's time line shows whole below the navigation bar.
  chat->tableView()->setContentOffset(QPointF(0, 0));
  ui.layout();
  auto* first = dynamic_cast<NoxChatMessageBaseCell*>(
      chat->tableView()->cellForRowAtIndexPath(platform::IndexPath::forRow(0, 0)));
  ASSERT_TRUE(first);
  ASSERT_FALSE(first->messageTopTimeView()->isHidden());
  // Both rectangles are in window coordinates, so the top of the time line can be compared
  // directly with the bottom of the bar.
  EXPECT_GE(test::rectInWindow(first->messageTopTimeView()).top(),
            test::rectInWindow(nav->navigationBar()).bottom());
  EXPECT_TRUE(ui.saveScreenshot("chat", "robot-name"));
}

TEST_F(ChatIncomingTest, RobotAndAgentNameTheConversationOnlyWhenTheHostGaveNoTitle) {
  struct Case {
    const char* name;
    std::optional<std::string> hostTitle;
    // The titles after the robot's message and after the agent's. With no host title the first is
    // the nickname from the robot's bridge, 小助手, and the second the saved custom title, 在线客服; a
    // host title stays through both.
    std::string afterRobot, afterAgent;
  };
  const Case cases[] = {
      {"no title", std::nullopt, "小助手", "在线客服"},
      {"empty title", std::string(), "小助手", "在线客服"},
      {"the host's title", std::string("我的客服"), "我的客服", "我的客服"},
      // Only nil or empty count as none: the host's own text stays, whatever it reads.
      {"a title of spaces", std::string("  "), "  ", "  "},
      {"a title reading null", std::string("null"), "null", "null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (nav) nav->setViewControllers({}, false);
    chat = std::make_shared<PagingChat>();
    // Set before the push, which is why this test builds its screen itself instead of calling
    // push().
    chat->titleName = c.hostTitle;
    nav = test::pushChat(ui, chat);
    // The saved custom title is what an agent's arrival shows while the host set none.
    OnlineDataSave::shareOnlineDataSave().saveCustomTitle("在线客服");
    receive("RobotBridgeMessage", RobotBridgeMessage::initMessageWithContent(
                                      R"({"robotNickName":"小助手","robotId":"r-9"})"));
    ui.drain();
    EXPECT_EQ(chat->title().toStdString(), c.afterRobot);
    // Sent to the same screen after the robot's, so without a host title the agent's title has to
    // replace the robot's, not just fill an empty one.
    receive("ChatBridgeMessage", ChatBridgeMessage::initMessageWithContent(R"({"sender":"1001"})"),
            "m-2");
    ui.drain();
    EXPECT_EQ(chat->title().toStdString(), c.afterAgent);
  }
}

}  // namespace
}  // namespace ovra
