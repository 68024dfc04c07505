// What the conversation screen does when the visitor touches a row: the router events the
// rows raise and the screen each one reaches, voice playback with its speaker animation and
// read marks, the service's recall of a message, and the long-press menu with its copy.
#include <gtest/gtest.h>
#include <QUrl>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OvraClientKit/Base/OvraBaseTableView.h"
#include "OvraClientKit/Chat/Model/InvestigationModel.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Tool/NoxFileTool.h"
#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientKit/Chat/Tool/NoxMessageHelper.h"
#include "OvraClientKit/Chat/Tool/NoxRecordManager.h"
#include "OvraClientKit/Chat/Tool/NoxWelcomeMarkStore.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageBaseCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageCustomFileCell.h"
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Robot/OSRobotVoiceClips.h"
#include "OvraClientKit/Chat/ViewController/BrakBaseWebViewController.h"
#include "OvraClientKit/Chat/ViewController/KoxSatisfactionViewController.h"
#include "OvraClientKit/Chat/ViewController/OvraCustomerChatVC.h"
#include "OvraClientKit/Src/OvraClientKit.h"
#include "OvraClientKit/ThirdLibs/Common/WebViewController/NoxPhotoBrowserController.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/CombinationMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/RichTextMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/WithdrawMessage.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "OvraClientLib/Src/Message/OvraMessage.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/audio/AudioOutput.h"
#include "platform/media/audio/AudioPlayer.h"
#include "platform/media/audio/RecordingAudioOutput.h"
#include "platform/media/audio/WavFile.h"
#include "platform/net/Http.h"
#include "platform/ui/Button.h"
#include "platform/ui/EditMenu.h"
#include "platform/ui/EditMenuView.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/RecordingWebView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextView.h"
#include "tests/support/media-video/MediaTestSupport.h"
#include "tests/support/net/HeldHttp.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/kit-chat/ChatCellFixtures.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;
using platform::Json;

using test::HeldHttp;

// Records what the screen hands to the screens of other parts and to the host hook.
class ActionChat : public OvraCustomerChatVC {
 public:
  // Each entry is one line of text, so a test can compare the whole list and prove both that the
  // right screen was asked for and that nothing else was.
  std::vector<std::string> seen;
  // The rect of the latest video request. It is kept apart from the text in seen, because the
  // table of cases compares text only.
  QRectF videoRect;
  // Shares ownership of the model handed over, so a test can check that the presented screen holds
  // the very same object and not a copy.
  std::shared_ptr<InvestigationModel> survey;
  // The fallback address is written only when there is one. Id "img-2" with a stored path and a
  // web address gives "image img-2 <path> from <address>", while a row with an empty id gives
  // "image  <address>" with two spaces.
  void openImageViewer(const std::string& id, const std::string& url,
                       const std::string& webUrl) override {
    seen.push_back("image " + id + " " + url + (webUrl.empty() ? "" : " from " + webUrl));
    if (presentViewers) OvraCustomerChatVC::openImageViewer(id, url, webUrl);
  }
  // Off by default, so the table of picture cases does not present a viewer for each entry. The
  // request is recorded either way, before the base class is called.
  bool presentViewers = false;
  // Unlike the picture and survey overrides, this one has no switch to the base class: a video
  // request is recorded and ends here.
  void showLargeVideoWithPath(const std::string& path, const std::string& id,
                              const QRectF& rect) override {
    seen.push_back("video " + id + " " + path);
    videoRect = rect;
  }
  // The arguments are recorded before the base class may present the screen, so seen and survey
  // are filled in both modes.
  void openSatisfactionScreen(const std::string& url, const std::string& kind,
                              const std::shared_ptr<InvestigationModel>& model) override {
    seen.push_back("survey " + kind + " " + url);
    survey = model;
    if (presentSurvey) OvraCustomerChatVC::openSatisfactionScreen(url, kind, model);
  }
  bool presentSurvey = false;
  // Row numbers in the order the table asked for their cells. A test clears the list after the
  // first layout, and what is added later is what was reloaded.
  std::vector<int> configuredRows;
  std::unique_ptr<platform::TableViewCell> cellForRowAtIndexPath(
      platform::TableView& table, const platform::IndexPath& indexPath) override {
    configuredRows.push_back(indexPath.row);
    return OvraCustomerChatVC::cellForRowAtIndexPath(table, indexPath);
  }
  // The kind is written as its number, and a missing content entry becomes an empty string instead
  // of an error. The base class is not called, so the hook has no effect beyond the record.
  void lumvo_textMessageClickAction(std::int64_t kind, const platform::AnyMap& info) override {
    const auto it = info.find("content");
    seen.push_back("hook " + std::to_string(kind) + " " +
                   (it == info.end() ? std::string() : it->second.valueOr<std::string>("")));
  }
};

// The screen's parent: sees whatever the screen passes up.
class RecordingNav : public platform::NavigationController {
 public:
  using NavigationController::NavigationController;
  std::vector<std::string> events;
  // Does not call the base class, so an event that gets this far is noted and ends here.
  void routerEvent(const std::string& name, const platform::AnyMap&) override {
    events.push_back(name);
  }
};

// Builds a frame through the kit's own helper instead of filling a model by hand. The visitor flag
// decides both the side of the row and the two ids: a received row goes from agent-7 to visitor-1,
// and the visitor's own row has them swapped.
std::shared_ptr<KoxMessageFrame> makeRow(std::string_view type, platform::Any content,
                                         const std::string& id, bool visitor = false) {
  NoxMessageHelper::FrameArgs a;
  a.type = std::string(type);
  // Stays "text" for pictures, voices and files too; only the type above differs between rows.
  a.originalType = "text";
  a.content = std::move(content);
  a.from = visitor ? "visitor-1" : "agent-7";
  a.to = visitor ? "agent-7" : "visitor-1";
  a.msgId = id;
  // One fixed time for every row, so rows made by this function never differ by date. The recall
  // test relies on it to tell the row's own date from the later one of the recall.
  a.sendTime = 1765800000000.0;
  a.isSender = visitor;
  // For a voice row this value counts as already played. A test that needs an unplayed voice has
  // to set the status to 0 afterwards.
  a.status = 1;
  return NoxMessageHelper::createMessageFrame(a);
}

std::shared_ptr<RichTextMessage> element(const std::string& type, const std::string& text) {
  auto e = std::make_shared<RichTextMessage>();
  e->type = type;
  e->content = text;
  return e;
}

// A picture between two texts, with no text of its own. The long-press test expects it to be
// copied as three lines: 甲, [图片], 乙.
std::vector<std::shared_ptr<RichTextMessage>> richElements() {
  return {element("text", "甲"), element("img", ""), element("text", "乙")};
}

// Two cards of one robot answer: the first carries nothing but its type, the second two text
// elements. Copied together they give "[猜你想问]", "x" and "y", each on its own line.
std::vector<std::shared_ptr<CombinationMessage>> robotCards() {
  auto topic = std::make_shared<CombinationMessage>();
  topic->type = "15";
  auto text = std::make_shared<CombinationMessage>();
  text->type = "5";
  text->richTextMessage = std::make_shared<RichTextMessage>();
  text->richTextMessage->elements = {element("text", "x"), element("text", "y")};
  return {topic, text};
}

class ChatRowActionsTest : public ::testing::Test {
 protected:
  // The order matters. The web view factory and the held network are in place before the screen
  // exists, and the screen is pushed on a recording parent so that events it passes up can be
  // seen.
  void SetUp() override {
    // Web pages opened from rows are recorded, never the real engine.
    platform::WebView::setFactoryForTesting(platform::RecordingWebView::factory(&webPages));
    auto& save = test::prepareChatScreen(http);
    save.saveAccessId("access-1");
    chat = std::make_shared<ActionChat>();
    nav = std::make_shared<RecordingNav>(std::make_shared<platform::ViewController>());
    ui.setRootViewController(nav);
    nav->pushViewController(chat, false);
    ui.drain();
    // The screen asks for its history once it is shown. An empty answer leaves the conversation
    // without rows, and the tests count from there: the first row added has index 0.
    http.answer(test::kHistoryPath, Json::array());
    ui.drain();
    ui.layout();
  }
  // Playback stops and the menu closes while the screen still exists. Then the navigation stack
  // lets go of the screen before the fixture does, and the queue is drained so that work already
  // posted runs before the shared state is reset.
  void TearDown() override {
    platform::WebView::setFactoryForTesting({});
    platform::EditMenu::shared().hideMenu();
    NoxRecordManager::shareManager().stopPlayRecorder();
    nav->setViewControllers({}, false);
    chat.reset();
    nav.reset();
    ui.drain();
    // The recorded calls keep their completions, and with them whatever those captured, so they
    // are dropped before the next test starts.
    http.calls.clear();
    test::clearCellHooks();
    NoxWelcomeMarkStore::resetForTesting();
    // The held client is a member of this fixture and dies with it, so the shared pointer must not
    // outlive this step.
    platform::HttpClient::setShared(nullptr);
  }
  // Raised from inside the screen, as a cell would.
  void raise(std::string_view name, const platform::AnyMap& info) {
    chat->tableView()->routerEvent(std::string(name), info);
    ui.drain();
  }
  // A plain image view has no animation to run, so it gets two small frames; the tests then read
  // isAnimating to see whether the speaker is moving.
  std::unique_ptr<platform::ImageView> speaker() {
    auto icon = std::make_unique<platform::ImageView>(QRectF(0, 0, 20, 20));
    QImage frame(4, 4, QImage::Format_ARGB32);
    frame.fill(Qt::gray);
    icon->setAnimationImages({platform::Image(frame), platform::Image(frame)});
    return icon;
  }
  // A store without the key reads as an empty array, so callers can compare sizes without first
  // asking whether anything was saved.
  Json readMarks() const {
    return platform::UserDefaults::standard()
        .array(kitUtils::kVoiceReadKey)
        .value_or(Json::array());
  }

  // Members are destroyed in reverse order: the screen and its parent go first, then the network
  // fake, the sandbox folder and last the driver.
  test::UiTestDriver ui;
  test::ScopedSandbox sandbox;
  HeldHttp http;
  // Filled by the factory set in SetUp, one entry per web view made. The pointers are not owned:
  // an entry is valid only while the screen holding that page lives, so tests clear the list
  // before opening another page.
  std::vector<platform::RecordingWebView*> webPages;
  std::shared_ptr<RecordingNav> nav;
  std::shared_ptr<ActionChat> chat;
};

TEST_F(ChatRowActionsTest, RouterEventsReachTheirActionWithTheirPayload) {
  auto picture = makeRow(TypePic, std::string("[图片]"), "img-1");
  // No file exists at this path. The screen is expected to hand it on unchanged and to leave the
  // model's path as it was.
  picture->model()->mediaPath = "/nowhere/img-1.jpg";
  auto gifPicture = makeRow(TypePic, std::string("[图片]"), "img-2");
  // The path is worked out from the row, and the file is written there below. Its presence makes
  // the screen prefer the stored original to the address in the event: img-2 is opened from this
  // path although the event says p.gif.
  const std::string gifOrigin = NoxMediaManager::sharedManager().originGifImgPath(*gifPicture);
  ASSERT_FALSE(gifOrigin.empty());
  // Fetched again from there should the stored original not decode.
  gifPicture->model()->urlPath = "https://h/img-2.gif";
  ASSERT_TRUE(platform::writeFileAtomically(gifOrigin, "GIF89a").ok());
  auto video = makeRow(TypeVideo, std::string("[视频]"), "vid-1");
  video->model()->mediaPath = "/videos/vid-1.mp4";
  // A frame with no message in it, as robot content raises. It has no id of its own, so the
  // picture case expects an empty id, and the video case an id taken from the address.
  auto fresh = std::make_shared<KoxMessageFrame>();

  struct Case {
    std::string name;
    std::string_view event;
    platform::AnyMap info;
    std::vector<std::string> seen;
  };
  // In the robot video case the id is the last part of the address up to its first dot: "b.c.mp4"
  // gives "b", not "b.c". The four text clicks reach one hook and differ by number, 0 for a link
  // up to 3 for card details. The last five events must leave no record at all.
  const std::vector<Case> cases = {
      {"picture without its original",
       HuvRouterEventImageTapEventName,
       {{std::string(MessageKey), picture}},
       {"image img-1 /nowhere/img-1.jpg"}},
      {"picture address given",
       HuvRouterEventImageTapEventName,
       {{std::string(MessageKey), picture},
        {std::string(kUrlPathKey), std::string("https://h/p.jpg")}},
       {"image img-1 https://h/p.jpg"}},
      {"gif original stored",
       HuvRouterEventImageTapEventName,
       {{std::string(MessageKey), gifPicture},
        {std::string(kUrlPathKey), std::string("https://h/p.gif")}},
       {"image img-2 " + gifOrigin + " from https://h/img-2.gif"}},
      {"robot picture",
       HuvRouterEventImageTapEventName,
       {{std::string(MessageKey), fresh},
        {std::string(kUrlPathKey), std::string("https://h/r.png")}},
       {"image  https://h/r.png"}},
      {"video row",
       HuvRouterEventVideoTapEventName,
       {{std::string(MessageKey), video}, {std::string(kBtnViewKey), QRectF(1, 2, 3, 4)}},
       {"video vid-1 /videos/vid-1.mp4"}},
      {"robot video",
       HuvRouterEventVideoTapEventName,
       {{std::string(MessageKey), fresh},
        {std::string(kUrlPathKey), std::string("https://h/media/b.c.mp4")}},
       {"video b https://h/media/b.c.mp4"}},
      {"link",
       LumvoRouterClickEventUrl,
       {{"content", std::string("https://a.example.com")}},
       {"hook 0 https://a.example.com"}},
      {"order number",
       LumvoRouterClickEventOrderNumber,
       {{"content", std::string("SO123")}},
       {"hook 1 SO123"}},
      {"phone",
       LumvoRouterClickEventPhone,
       {{"content", std::string("13800138000")}},
       {"hook 2 13800138000"}},
      {"card details",
       LumvoRouterClickCommodityCardEvent,
       {{"content", std::string("{}")}},
       {"hook 3 {}"}},
      {"text link of no row", HuvRouterEventTextUrlTapEventName, {}, {}},
      {"approved", HuvRouterEventImageApprovedTapEventName, {}, {}},
      {"rejected", HuvRouterEventImageRejectedTapEventName, {}, {}},
      {"outside the table", HuvRouterEventURLSkip, {{"url", std::string("https://a")}}, {}},
      {"share", HuvRouterEventShareTapEvent, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    chat->seen.clear();
    // The row count is taken before each event and compared after it, so an event that quietly
    // added or removed a row would fail its case even when the recorded text is right.
    const std::size_t rows = chat->dataSource().size();
    raise(c.event, c.info);
    EXPECT_EQ(chat->seen, c.seen);
    EXPECT_EQ(chat->dataSource().size(), rows);
  }
  EXPECT_TRUE(nav->events.empty()) << "the screen ends the chain, known events or not";
  // An empty list would also result from a parent that never records. Raising an event directly at
  // the parent's view shows that the recorder works, which gives the check above its meaning.
  nav->view()->routerEvent("probe", {});
  EXPECT_EQ(nav->events, std::vector<std::string>{"probe"}) << "the parent would have seen them";
  EXPECT_EQ(gifPicture->model()->mediaPath, gifOrigin) << "the row keeps its original from now on";
  EXPECT_EQ(picture->model()->mediaPath, "/nowhere/img-1.jpg");

  // The kit's own answer presents the picture viewer.
  chat->presentViewers = true;
  raise(HuvRouterEventImageTapEventName, {{std::string(MessageKey), picture}});
  ui.drain();
  EXPECT_NE(dynamic_cast<NoxPhotoBrowserController*>(chat->presentedViewController()), nullptr);
  chat->dismissViewController(false);
  ui.drain();
  chat->presentViewers = false;

  // The video's rect is kept; without one it is the zero rect.
  raise(HuvRouterEventVideoTapEventName,
        {{std::string(MessageKey), video}, {std::string(kBtnViewKey), QRectF(5, 6, 7, 8)}});
  EXPECT_EQ(chat->videoSourceRect(), QRectF(5, 6, 7, 8));
  EXPECT_EQ(chat->videoRect, QRectF(5, 6, 7, 8));
  // Comes straight after a tap that had a rect, so the zero rect proves that the old value is
  // replaced and not left over.
  raise(HuvRouterEventVideoTapEventName, {{std::string(MessageKey), video}});
  EXPECT_EQ(chat->videoSourceRect(), QRectF());

  // A robot file opens the web page screen.
  raise(HuvRouterEventCombinationFileTapEventName,
        {{std::string(kUrlPathKey), std::string("https://files.example.com/a.pdf")}});
  // Gives the push time to finish before the top screen is read.
  ui.advance(1s);
  auto* web = dynamic_cast<BrakBaseWebViewController*>(nav->topViewController());
  ASSERT_NE(web, nullptr);
  EXPECT_EQ(web->urlString(), "https://files.example.com/a.pdf");
}

TEST_F(ChatRowActionsTest, ARowThatChangedItsLayoutIsReloadedAloneByItsMessageId) {
  for (const char* id : {"h-1", "h-2", "h-3"}) {
    chat->addObject(makeRow(TypeText, std::string(id), id), false, false);
  }
  ui.advance(1s);
  ui.layout();
  // The first layout configured all three rows. Clearing the list leaves only what the refresh
  // event causes.
  chat->configuredRows.clear();
  // The event carries the row's frame; another frame of the same message finds it too.
  raise(HuvRobotCombinationHotIssueCellRefreshEventName,
        {{std::string(MessageKey), makeRow(TypeText, std::string("x"), "h-2")}});
  ui.layout();
  // Index 1 is h-2, the second of the three rows. A reload of the whole table would list 0 and 2
  // as well.
  EXPECT_EQ(chat->configuredRows, std::vector<int>{1});
  chat->configuredRows.clear();
  // An id that matches no row must reload nothing, rather than fall back to the whole table.
  raise(HuvRobotCombinationHotIssueCellRefreshEventName,
        {{std::string(MessageKey), makeRow(TypeText, std::string("x"), "h-none")}});
  ui.layout();
  EXPECT_TRUE(chat->configuredRows.empty());
}

TEST_F(ChatRowActionsTest, HotIssueSendsItsTextAndTheSurveyPageGetsItsAddress) {
  raise(HuvHotIssueSendMessageEventName,
        {{std::string(RouterEventGetSendTextMessage), std::string("怎么退货")}});
  ASSERT_EQ(chat->dataSource().size(), 1u);
  // The history was empty, so this one row can only come from the event, and it stands on the
  // visitor's side like a typed message.
  EXPECT_EQ(chat->dataSource().back()->model()->message->contentText(), "怎么退货");
  EXPECT_TRUE(chat->dataSource().back()->model()->isSender);

  auto invite = makeRow(TypeInvestigation, std::string(""), "inv-1");
  // The invitation keeps its id inside the extra JSON text. The screen has to read it from there,
  // put it in the model and append it to the page address. That address already has a query,
  // "?x=1", so the id is joined with "&".
  invite->model()->message->extra = std::string(R"({"uniqueId":"u-9"})");
  const std::string path = "/api/app/chat_interact/getInvestigationUrl";
  raise(HuvRouterEventInvestigationTapEventName, {{std::string(MessageKey), invite}});
  // The page address is asked for on each tap, and the survey opens only after the answer, which
  // is why every tap in this test is followed by its own reply.
  ASSERT_EQ(http.count(path), 1);
  http.answer(path, Json{{"investigationUrl", "https://survey.example.com/s?x=1"}});
  ui.drain();
  EXPECT_EQ(chat->seen,
            (std::vector<std::string>{"survey ChatInvestigationMessage "
                                      "https://survey.example.com/s?x=1&uniqueId=u-9"}));
  ASSERT_NE(chat->survey, nullptr);
  EXPECT_EQ(chat->survey->accessId, "access-1");
  EXPECT_EQ(chat->survey->mainUniqueId, "mu-1");
  EXPECT_EQ(chat->survey->uniqueId, "u-9");

  // The kit's own answer presents the satisfaction screen over the conversation.
  chat->presentSurvey = true;
  raise(HuvRouterEventInvestigationTapEventName, {{std::string(MessageKey), invite}});
  http.answer(path, Json{{"investigationUrl", "https://survey.example.com/s?x=1"}});
  ui.drain();
  auto* shown = dynamic_cast<KoxSatisfactionViewController*>(chat->presentedViewController());
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->urlString, "https://survey.example.com/s?x=1&uniqueId=u-9");
  // Compares pointers: the presented screen works on the same model that was handed over.
  EXPECT_EQ(shown->model, chat->survey);
  EXPECT_EQ(shown->modalPresentationStyle(), platform::ModalPresentationStyle::OverFullScreen);
  chat->dismissViewController(false);
  ui.drain();
  chat->presentSurvey = false;

  // A failed address request shows nothing.
  chat->seen.clear();
  raise(HuvRouterEventInvestigationTapEventName, {{std::string(MessageKey), invite}});
  // The earlier successful answers must not be reused here: with status 500 the record has to stay
  // empty.
  http.answer(path, Json(), 500);
  ui.drain();
  EXPECT_TRUE(chat->seen.empty());
}

TEST_F(ChatRowActionsTest, SendingThePendingCardRemovesTheOfferOnlyWhileTheChatIsOpen) {
  chat->addObject(makeRow(TypeText, std::string("你好"), "t-1"), false, false);
  // The offer has no content and is on the visitor's side. With the text row before it there are
  // two rows, and the checks below depend on that order.
  auto offer = makeRow(TypeCommodityCard, platform::Any(), "card-1", true);
  chat->addObject(offer, true, false);
  // A visible close view is what makes the screen treat the chat as ended; hiding it further down
  // opens the chat again.
  chat->chatCloseView()->setHidden(false);
  raise(LumvoRouterSenderCommodityCardEventUrl, {});
  EXPECT_EQ(chat->dataSource().size(), 2u) << "closed: nothing happens";
  // Open, but no live connection: the card cannot go, so its offer stays to be sent again.
  int failures = 0;
  // Adds 1 for each log record with the expected text, so the test can require exactly one
  // failure. The sink holds a reference to a local variable and is therefore removed right after
  // the event.
  platform::Log::setSink([&](const platform::LogRecord& r) {
    failures += r.message.find("sending the commodity card failed (4004)") != std::string::npos;
  });
  chat->chatCloseView()->setHidden(true);
  raise(LumvoRouterSenderCommodityCardEventUrl, {});
  platform::Log::setSink({});
  EXPECT_EQ(failures, 1);
  ASSERT_EQ(chat->dataSource().size(), 2u);
  EXPECT_EQ(chat->dataSource().front()->model()->message->type, TypeText);
  // Compares the frame itself, so another card of the same type in its place would not pass.
  EXPECT_EQ(chat->dataSource().back(), offer) << "the one offer, at the bottom";
}

TEST_F(ChatRowActionsTest, VoiceTapsToggleTheSpeakerAndMarkTheFirstPlayRead) {
  auto first = makeRow(TypeVoice, std::string("[语音]"), "voice-1");
  auto second = makeRow(TypeVoice, std::string("[语音]"), "voice-2");
  // Makes the first voice unplayed, while the second keeps status 1 from makeRow. That difference
  // decides which of them hides its dot and is written to the read marks.
  first->model()->message->status = 0;
  first->model()->mediaPath = *NoxFileTool::filePathWithName("voice-1", "voice", "wav");
  second->model()->mediaPath = *NoxFileTool::filePathWithName("voice-2", "voice", "wav");
  // Voices that play: a second of quiet each, into an output that only records.
  platform::media::AudioOutput::setDefaultFactory(
      [] { return std::make_unique<platform::media::RecordingAudioOutput>(); });
  // 8000 samples at 8000 per second make one second of sound. The test takes far less real time,
  // so a voice does not end by itself between two taps.
  const std::vector<std::int16_t> quiet(8000, 0);
  for (const auto& row : {first, second}) {
    ASSERT_TRUE(platform::writeFileAtomically(
        row->model()->mediaPath,
        platform::media::WavFile::encode(platform::media::AudioFormat{8000, 1}, quiet)));
  }
  const std::string firstWav = first->model()->mediaPath;
  // A path that already names the stored file comes back unchanged, so the value can be compared
  // directly with voicePath.
  EXPECT_EQ(OvraCustomerChatVC::mediaPath(firstWav), firstWav);
  auto icon1 = speaker();
  auto icon2 = speaker();
  platform::View red1(QRectF(0, 0, 8, 8));
  platform::View red2(QRectF(0, 0, 8, 8));
  // Sends what a voice row sends: its frame, the speaker and the red dot. The icon is cast to the
  // base view type, so the map holds the same pointer type for the icon as for the dot.
  auto tap = [&](const std::shared_ptr<KoxMessageFrame>& row, platform::ImageView& icon,
                 platform::View& red) {
    raise(HuvRouterEventVoiceTapEventName,
          {{std::string(MessageKey), row},
           {std::string(VoiceIcon), static_cast<platform::View*>(&icon)},
           {std::string(RedView), &red}});
  };

  tap(first, *icon1, red1);
  EXPECT_EQ(chat->voicePath(), firstWav);
  EXPECT_EQ(chat->currentVoiceIcon(), icon1.get());
  EXPECT_TRUE(icon1->isAnimating());
  EXPECT_TRUE(red1.isHidden());
  EXPECT_EQ(first->model()->message->status, 1);
  const Json marks = readMarks();
  // One entry for the first play. The flag is stored as the text "true", not as a boolean, and the
  // comparison below would fail if that changed.
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(
      marks[0],
      (Json{{"msgId", "voice-1"}, {"from", "agent-7"}, {"to", "visitor-1"}, {"read", "true"}}));

  tap(first, *icon1, red1);
  EXPECT_EQ(chat->voicePath(), "") << "the same voice again stops it";
  EXPECT_EQ(chat->currentVoiceIcon(), nullptr);
  EXPECT_FALSE(icon1->isAnimating());

  // Plays the first voice again, now with status 1, so no second mark may appear. It is still
  // playing when the second is tapped, which must stop it and start the other in one step.
  tap(first, *icon1, red1);
  tap(second, *icon2, red2);
  EXPECT_EQ(chat->voicePath(), second->model()->mediaPath);
  EXPECT_FALSE(icon1->isAnimating()) << "the earlier voice's speaker stops";
  EXPECT_TRUE(icon2->isAnimating());
  EXPECT_FALSE(red2.isHidden()) << "a played voice has no dot to hide";
  EXPECT_EQ(readMarks().size(), 1u) << "only the first play of an unplayed voice is marked";

  // Called directly in place of waiting for the sound to end. The finish has to clear the path,
  // stop the speaker and detach the screen as the player's delegate.
  chat->voiceDidPlayFinished();
  EXPECT_EQ(chat->voicePath(), "");
  EXPECT_FALSE(icon2->isAnimating());
  EXPECT_EQ(NoxRecordManager::shareManager().playDelegate(), nullptr);

  // A robot clip plays from its address, without a read mark; a second tap stops it.
  const std::string clip = "https://media.example.com/robot/a.mp3?sign=s";
  // The clip is not stored, so the tap must cause exactly one request, for the full address with
  // its signature. No reply is given in this test: the speaker already moves while the fetch is
  // open, and the second tap stops it in that state.
  const std::size_t before = http.calls.size();
  raise(HuvRouterEventCombinationVoiceTapEventName,
        {{std::string(MessageKey), clip},
         {std::string(VoiceIcon), static_cast<platform::View*>(icon1.get())}});
  EXPECT_EQ(chat->voicePath(), clip);
  EXPECT_TRUE(icon1->isAnimating());
  ASSERT_EQ(http.calls.size(), before + 1);
  EXPECT_EQ(http.calls.back().request.url, clip);
  raise(HuvRouterEventCombinationVoiceTapEventName,
        {{std::string(MessageKey), clip},
         {std::string(VoiceIcon), static_cast<platform::View*>(icon1.get())}});
  EXPECT_EQ(chat->voicePath(), "");
  EXPECT_FALSE(icon1->isAnimating());
  EXPECT_EQ(readMarks().size(), 1u);

  // A media path whose name is not a safe file name gives no file to play.
  EXPECT_EQ(OvraCustomerChatVC::mediaPath("https://h/x/"), "");
  platform::media::AudioOutput::setDefaultFactory({});
}

TEST_F(ChatRowActionsTest, ARobotClipItsRowFetchedPlaysWithoutAFetchWhileTheScreenLives) {
  platform::media::AudioOutput::setDefaultFactory(
      [] { return std::make_unique<platform::media::RecordingAudioOutput>(); });
  // The clip store is shared by the whole process, so clips left from elsewhere could hide a
  // missing fetch.
  OSRobotVoiceClips::shared().clear();
  const std::vector<std::int16_t> quiet(8000, 0);
  const std::string wav =
      platform::media::WavFile::encode(platform::media::AudioFormat{8000, 1}, quiet);
  // The voice element's row fetched and read the clip.
  double seconds = 0;
  OSRobotVoiceClips::shared().lengthOf("https://media.example.com/robot/c.wav?sign=1",
                                       [&](double s) { seconds = s; });
  ASSERT_FALSE(http.calls.empty());
  http.reply(http.calls.size() - 1, 200, wav);
  ASSERT_TRUE(test::settleWorkers(ui.queue()));
  // The length comes from the fetched bytes: 8000 samples divided by 8000 per second is 1.0.
  ASSERT_NEAR(seconds, 1.0, 0.01);

  // The tap, signed anew, plays the kept clip.
  const std::size_t asked = http.calls.size();
  auto icon = speaker();
  // The kept clip was fetched with sign=1 and is now asked for with sign=2. It has to be found all
  // the same, so the signature cannot be part of what identifies a clip.
  raise(HuvRouterEventCombinationVoiceTapEventName,
        {{std::string(MessageKey), std::string("https://media.example.com/robot/c.wav?sign=2")},
         {std::string(VoiceIcon), static_cast<platform::View*>(icon.get())}});
  EXPECT_EQ(http.calls.size(), asked) << "no second fetch";
  EXPECT_TRUE(icon->isAnimating());
  ASSERT_NE(NoxRecordManager::shareManager().player(), nullptr);
  EXPECT_TRUE(NoxRecordManager::shareManager().player()->isPlaying());
  NoxRecordManager::shareManager().stopPlayRecorder();

  // The clips go with the screen, and so does a fetch still under way.
  bool late = false;
  OSRobotVoiceClips::shared().lengthOf("https://media.example.com/robot/d.wav",
                                       [&](double) { late = true; });
  // Remembers which call belongs to the unfinished fetch, since its completion is needed after the
  // screen is gone.
  const std::size_t underWay = http.calls.size() - 1;
  // A weak pointer does not keep the screen alive, so it can show whether the last owner has
  // really let go.
  std::weak_ptr<OvraCustomerChatVC> gone = chat;
  nav->setViewControllers({}, false);
  // The driver and the fixture both hold the old parent. Replacing it in both places, after
  // emptying its stack, leaves this test's own pointer as the next one to release.
  nav = std::make_shared<RecordingNav>(std::make_shared<platform::ViewController>());
  ui.setRootViewController(nav);
  chat.reset();
  // Copied before the list is cleared, because clearing destroys the stored completion and the
  // late reply could no longer be delivered.
  auto pending = http.calls.at(underWay).completion;
  http.calls.clear();  // the fake keeps the completions it answered
  ui.drain();
  ASSERT_TRUE(gone.expired());
  platform::HttpResponse reply;
  reply.status = 200;
  reply.body = wav;
  // The reply arrives after the screen has gone. It is a valid clip, so only the cancelled state
  // can explain that the callback stays silent and nothing is kept.
  pending(reply);
  ASSERT_TRUE(test::settleWorkers(ui.queue()));
  EXPECT_FALSE(late);
  EXPECT_FALSE(OSRobotVoiceClips::shared().clipFor("https://media.example.com/robot/d.wav"));
  EXPECT_FALSE(OSRobotVoiceClips::shared().clipFor("https://media.example.com/robot/c.wav"));
  EXPECT_EQ(OSRobotVoiceClips::shared().bytesKept(), 0u);
  platform::media::AudioOutput::setDefaultFactory({});
}

TEST_F(ChatRowActionsTest, AVoiceThatCannotBePlayedStopsAtOnceAndSaysSo) {
  platform::media::AudioOutput::setDefaultFactory(
      [] { return std::make_unique<platform::media::RecordingAudioOutput>(); });
  auto broken = makeRow(TypeVoice, std::string("[语音]"), "voice-bad");
  auto missing = makeRow(TypeVoice, std::string("[语音]"), "voice-gone");
  broken->model()->mediaPath = *NoxFileTool::filePathWithName("voice-bad", "voice", "wav");
  missing->model()->mediaPath = *NoxFileTool::filePathWithName("voice-gone", "voice", "wav");
  // Only the first voice gets a file, so the two stored cases fail in different ways: one has
  // bytes that do not decode, the other has no file at its path.
  ASSERT_TRUE(platform::writeFileAtomically(broken->model()->mediaPath, "not a voice at all"));
  const std::string clip = "https://media.example.com/robot/b.mp3";
  struct Case {
    const char* name;
    std::function<void(platform::ImageView&)> tap;
  };
  // The two stored voices fail within the tap itself. The robot voice fails later, when its
  // request is answered with 404, so its case has to reply before the shared checks run.
  const Case cases[] = {
      {"bytes that are no audio",
       [&](platform::ImageView& icon) {
         raise(HuvRouterEventVoiceTapEventName,
               {{std::string(MessageKey), broken},
                {std::string(VoiceIcon), static_cast<platform::View*>(&icon)}});
       }},
      {"no stored voice",
       [&](platform::ImageView& icon) {
         raise(HuvRouterEventVoiceTapEventName,
               {{std::string(MessageKey), missing},
                {std::string(VoiceIcon), static_cast<platform::View*>(&icon)}});
       }},
      {"a robot voice the service refuses",
       [&](platform::ImageView& icon) {
         raise(HuvRouterEventCombinationVoiceTapEventName,
               {{std::string(MessageKey), clip},
                {std::string(VoiceIcon), static_cast<platform::View*>(&icon)}});
         http.reply(http.calls.size() - 1, 404, R"({"message":"no such file"})");
         ui.drain();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto icon = speaker();
    c.tap(*icon);
    EXPECT_FALSE(icon->isAnimating()) << "the speaker stops at once";
    EXPECT_EQ(chat->voicePath(), "");
    EXPECT_EQ(chat->currentVoiceIcon(), nullptr);
    EXPECT_NE(ui.dump().find("语音无法播放"), std::string::npos) << "the visitor is told";
    // Lets time pass so that the notice can go away. Otherwise the next case could find the text
    // of this one and pass without showing its own.
    ui.advance(3s);
  }
  platform::media::AudioOutput::setDefaultFactory({});
}

TEST_F(ChatRowActionsTest, ADownloadedFileCardOpensItsStoredFileNotTheAddressAgain) {
  // Adds a file row and returns its index. The key is built from the name, "k-" and then the name,
  // and both travel in the row's JSON content.
  auto card = [&](const std::string& name) {
    auto row = makeRow(TypeCustomFile, Json{{"fileName", name}, {"fileKey", "k-" + name}}.dump(),
                       "f-" + name);
    chat->addObject(row, false, false);
    return static_cast<int>(chat->dataSource().size()) - 1;
  };
  const auto stored = NoxChatMessageCustomFileCell::localFilePath("说明.txt");
  ASSERT_TRUE(stored);
  // The text contains markup on purpose: shown as a page it must appear as written, so the tag has
  // to arrive as "&lt;b&gt;".
  ASSERT_TRUE(platform::writeFileAtomically(*stored, "第一行\n<b>第二行</b>"));
  struct Case {
    const char* name;
    std::string fileName;
    bool local;
  };
  // The stored file has to come first. Its check that no file request was made counts calls over
  // the whole test, and the second case makes one.
  const Case cases[] = {{"stored", "说明.txt", true}, {"not yet downloaded", "别的.pdf", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The factory appends to this list, so clearing it makes entry 0 the page opened by this case.
    webPages.clear();
    chat->didSelectRowAtIndexPath(*chat->tableView(),
                                  platform::IndexPath::forRow(card(c.fileName), 0));
    ui.advance(1s);
    ASSERT_TRUE(ui.settle());  // a stored text is made into a page off the main queue
    auto* web = dynamic_cast<BrakBaseWebViewController*>(nav->topViewController());
    ASSERT_NE(web, nullptr);
    ASSERT_EQ(webPages.size(), 1u);
    if (c.local) {
      ASSERT_EQ(webPages[0]->loads.size(), 1u);
      const auto& load = webPages[0]->loads[0];
      EXPECT_EQ(web->localFilePath(), stored->string());
      EXPECT_EQ(load.kind, platform::RecordingWebView::Load::Kind::Html);
      EXPECT_TRUE(load.html.contains(QStringLiteral("&lt;b&gt;第二行")));
      EXPECT_EQ(http.count("/api/app/message/file"), 0) << "the address is not asked again";
    } else {
      // The screen fetches the file at its address and shows what came.
      EXPECT_TRUE(webPages[0]->loads.empty());
      ASSERT_FALSE(http.calls.empty());
      EXPECT_NE(http.calls.back().request.url.find("/api/app/message/file?fileKey="),
                std::string::npos);
      http.reply(http.calls.size() - 1, 200, "%PDF-1.4 别的");
      ui.drain();
      ASSERT_EQ(webPages[0]->loads.size(), 1u);
      EXPECT_EQ(webPages[0]->loads[0].kind, platform::RecordingWebView::Load::Kind::Data);
      EXPECT_EQ(webPages[0]->loads[0].mimeType, QStringLiteral("application/pdf"));
    }
    // Takes the page off again, so the next case finds its own screen on top and not this one.
    nav->popViewController(false);
    ui.advance(1s);
  }
}

// A card from the history names only its file; its row keeps the service's key beside the
// content, and the card's address asks for that key (not "null", which finds nothing).
TEST_F(ChatRowActionsTest, AHistoryFileCardAsksForItsRecordsKey) {
  auto row = makeRow(TypeCustomFile, Json{{"fileName", "历史.pdf"}}.dump(), "f-history");
  // The content above has no key. This field is the only place it can come from.
  row->model()->message->fileKey = "k-history";
  chat->addObject(row, false, false);
  webPages.clear();
  chat->didSelectRowAtIndexPath(
      *chat->tableView(),
      platform::IndexPath::forRow(static_cast<int>(chat->dataSource().size()) - 1, 0));
  ui.advance(1s);
  ASSERT_EQ(webPages.size(), 1u);
  ASSERT_FALSE(http.calls.empty());
  const std::string& url = http.calls.back().request.url;
  // The closing "&" pins the end of the key, so a longer value that merely starts with k-history
  // would not match.
  EXPECT_NE(url.find("/api/app/message/file?fileKey=k-history&"), std::string::npos) << url;
  nav->popViewController(false);
  ui.advance(1s);
}

// The visitor's own card opens what was sent: the picked file while it is there, then the
// service's copy by the key the upload's reply gave.
TEST_F(ChatRowActionsTest, AVisitorsSentFileCardOpensThePickedFileThenTheStoredCopy) {
  const auto picked = sandbox.path() / "报价单.txt";
  ASSERT_TRUE(platform::writeFileAtomically(picked, "报价：<b>一百元</b>").ok());
  // The picker hands over addresses, not paths. Building one through QUrl gives the file scheme
  // and encodes the Chinese name, which the screen has to turn back into a path.
  chat->documentPickerDidPickDocumentsAtURLs(
      {QUrl::fromLocalFile(QString::fromStdString(picked.string())).toString().toStdString()});
  ui.drain();
  const int row = static_cast<int>(chat->dataSource().size()) - 1;
  // A reference to the row's own message. The upload's reply is expected to write the key into
  // this same object, which is why the checks below read it again without looking up the row.
  const auto& message = *chat->dataSource()[static_cast<std::size_t>(row)]->model()->message;
  ASSERT_EQ(message.type, TypeCustomFile);
  http.answer("/api/app/message/file", Json{{"values", {{"fileKey", "k/报价单.txt"}}}});
  ui.drain();
  ASSERT_TRUE(message.contentJson());
  EXPECT_EQ(message.contentJson()->value("fileKey", ""), "k/报价单.txt");
  ui.layout();
  EXPECT_TRUE(ui.saveScreenshot("chat", "sent-file-card"));

  // Opens the card, reports whether the page loaded anything and returns a copy of the first load.
  // The copy is made before the pop, because the page belongs to the popped screen. Empty lists
  // are guarded since EXPECT does not stop the function, and gtest's ASSERT cannot be used where a
  // value is returned.
  auto tap = [&] {
    webPages.clear();
    chat->didSelectRowAtIndexPath(*chat->tableView(), platform::IndexPath::forRow(row, 0));
    ui.advance(1s);
    EXPECT_TRUE(ui.settle());  // a picked text is made into a page off the main queue
    EXPECT_NE(dynamic_cast<BrakBaseWebViewController*>(nav->topViewController()), nullptr);
    EXPECT_EQ(webPages.size(), 1u);
    auto load = webPages.empty() || webPages[0]->loads.empty() ? platform::RecordingWebView::Load{}
                                                               : webPages[0]->loads[0];
    const bool loaded = !webPages.empty() && !webPages[0]->loads.empty();
    nav->popViewController(false);
    ui.advance(1s);
    return std::pair{loaded, load};
  };
  // The upload went to the same path, so the count is not zero here. The checks compare against
  // this starting value instead.
  const int asked = http.count("/api/app/message/file");
  auto [shown, local] = tap();
  EXPECT_TRUE(shown);
  EXPECT_EQ(local.kind, platform::RecordingWebView::Load::Kind::Html);
  EXPECT_TRUE(local.html.contains(QStringLiteral("&lt;b&gt;一百元"))) << local.html.toStdString();
  EXPECT_EQ(http.count("/api/app/message/file"), asked) << "no address is asked for";

  // With the picked file gone, the same row has to fall back to the service's copy: one more
  // request, and an empty page until it is answered.
  std::filesystem::remove(picked);
  auto [fetching, nothing] = tap();
  EXPECT_FALSE(fetching) << "nothing is shown before the file came";
  ASSERT_EQ(http.count("/api/app/message/file"), asked + 1);
  // Looks only for the start of the key. How the slash and the Chinese characters after it are
  // encoded is not fixed by this test.
  EXPECT_NE(http.calls.back().request.url.find("/api/app/message/file?fileKey=k"),
            std::string::npos)
      << http.calls.back().request.url;
}

TEST_F(ChatRowActionsTest, TheServicesRecallReplacesItsRowWithANotice) {
  auto a = makeRow(TypeText, std::string("一"), "m-x");
  auto b = makeRow(TypeText, std::string("二"), "m-y");
  auto c = makeRow(TypeText, std::string("三"), "m-z");
  a->model()->message->showTime = true;
  for (const auto& r : {a, b, c}) chat->addObject(r, false, false);
  // Posts a recall the way a received message arrives, through the notification centre. The second
  // argument is the id of the message to take back; the first, "uuid-r", is found again in the
  // notice's fileKey. Its time is 100 seconds after that of the rows.
  auto recall = [](const std::string& id) {
    auto m =
        std::make_shared<OvraMessage>("uuid-r", id, "WithdrawMessage", "agent-7", "visitor-1",
                                      std::make_shared<WithdrawMessage>(), 3, 2, 1765800100000.0);
    platform::NotificationCenter::defaultCenter().post(kKoxMessageReceivedNotification, m);
  };

  // An id that no row has. The three frames must be the same objects as before, not just the same
  // number of rows.
  recall("m-unknown");
  ui.drain();
  ASSERT_EQ(chat->dataSource().size(), 3u);
  EXPECT_EQ(chat->dataSource()[0], a);
  EXPECT_EQ(chat->dataSource()[1], b);
  EXPECT_EQ(chat->dataSource()[2], c);

  // Recalls the middle row, so the checks on both neighbours show that the notice takes its place
  // and is not appended.
  recall("m-y");
  ui.drain();
  ASSERT_EQ(chat->dataSource().size(), 3u);
  EXPECT_EQ(chat->dataSource()[0], a);
  EXPECT_EQ(chat->dataSource()[2], c);
  const auto& notice = *chat->dataSource()[1]->model()->message;
  EXPECT_EQ(notice.type, TypeRevoke);
  EXPECT_EQ(notice.contentText(), "对方撤回了一条消息");
  EXPECT_EQ(notice.messageId, "m-y");
  EXPECT_EQ(notice.status, 2);
  // The sides are turned round: the recalled row came from agent-7, while the notice names
  // visitor-1.
  EXPECT_EQ(notice.from, "visitor-1");
  EXPECT_EQ(notice.fileKey, "uuid-r");
  EXPECT_FALSE(notice.showTime);
  // The notice keeps the date of the message it replaces, not the later one of the recall. The
  // replaced frame can still be read because the test holds it.
  EXPECT_EQ(kit::millisOf(notice.msgDate), kit::millisOf(b->model()->message->msgDate));

  // This row had its time line switched on and the earlier one did not, so the two recalls
  // together show that the setting is carried over and not fixed to one value.
  recall("m-x");
  ui.drain();
  EXPECT_EQ(chat->dataSource()[0]->model()->message->type, TypeRevoke);
  EXPECT_TRUE(chat->dataSource()[0]->model()->message->showTime) << "the time line stays";
  ui.advance(1s);
  ui.layout();
  EXPECT_EQ(test::blankNameBands(*chat->tableView()), std::vector<std::string>{})
      << "every shown row has its sender's name";
  ASSERT_TRUE(ui.saveScreenshot("chat", "recalled"));
}

TEST_F(ChatRowActionsTest, LongPressOffersCopyOnTextRowsOnlyAndCopiesTheirText) {
  struct Case {
    std::string name;
    std::shared_ptr<KoxMessageFrame> row;
    std::optional<std::string> copied;  // nullopt: no menu
  };
  const std::vector<Case> cases = {
      {"visitor text", makeRow(TypeText, std::string("我的问题"), "r-1", true), "我的问题"},
      {"received text", makeRow(TypeText, std::string("客服回答"), "r-2"), "客服回答"},
      {"rich text", makeRow(HuvRichText, richElements(), "r-3"), "甲\n[图片]\n乙"},
      {"robot answer", makeRow(TypeRobotCombination, robotCards(), "r-4"), "[猜你想问]\nx\ny"},
      {"picture", makeRow(TypePic, std::string("[图片]"), "r-5"), std::nullopt},
      {"voice", makeRow(TypeVoice, std::string("[语音]"), "r-6", true), std::nullopt},
      {"file", makeRow(TypeCustomFile, std::string(R"({"fileName":"a.pdf"})"), "r-7"),
       std::nullopt},
  };
  auto& menu = platform::EditMenu::shared();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Rows from earlier cases stay, so the list grows from one to seven and the row under test is
    // the last one.
    chat->addObject(c.row, false, false);
    ui.advance(1s);
    ui.layout();
    const int at = static_cast<int>(chat->dataSource().size()) - 1;
    // A table gives cells only for rows on screen, so the new row is scrolled into view before its
    // cell is asked for.
    chat->tableView()->scrollToRowAtIndexPath(platform::IndexPath::forRow(at, 0),
                                              platform::TableViewScrollPosition::Bottom, false);
    ui.layout();
    auto* cell = dynamic_cast<NoxChatMessageBaseCell*>(
        chat->tableView()->cellForRowAtIndexPath(platform::IndexPath::forRow(at, 0)));
    ASSERT_NE(cell, nullptr);
    auto* text = chat->inputTextView();
    // Puts the focus in the input box first. Without it, the check that the long press takes the
    // focus away would pass for nothing.
    text->becomeFirstResponder();
    ASSERT_TRUE(text->isFirstResponder());
    // A known text, so that a match at the end can only come from this case's copy and not from
    // the one before.
    platform::Pasteboard::general().setString("before");

    const QPointF point = test::centreInWindow(cell->bubbleView());
    ui.longPress(point);
    ui.drain();
    EXPECT_TRUE(chat->isFirstResponder()) << "the input box loses the focus for every row";
    EXPECT_FALSE(text->isFirstResponder());
    ASSERT_TRUE(chat->longPressIndexPath().has_value());
    EXPECT_EQ(chat->longPressIndexPath()->row, at);
    EXPECT_EQ(menu.isMenuVisible(), c.copied.has_value());
    // Rows without a menu end here. They have still been checked for the focus change and for the
    // remembered row, which apply to every kind.
    if (!c.copied) continue;
    ASSERT_EQ(menu.menuItems().size(), 1u);
    EXPECT_EQ(menu.menuItems()[0].title, QStringLiteral("复制"));
    ui.advance(500ms);  // the menu fades in
    if (c.name == "rich text") {
      EXPECT_EQ(test::blankNameBands(*chat->tableView()), std::vector<std::string>{})
          << "every shown row has its sender's name";
      ASSERT_TRUE(ui.saveScreenshot("chat", "copy-menu"));
    }
    // Taps the real button at its place in the window, so the whole way from the menu to the
    // pasteboard is covered. The menu must close by itself afterwards.
    platform::Button* item = menu.menuView()->itemButtons().at(0);
    ui.tap(test::rectInWindow(item).center());
    ui.drain();
    EXPECT_FALSE(menu.isMenuVisible());
    EXPECT_EQ(platform::Pasteboard::general().string().toStdString(), *c.copied);
  }
}

TEST_F(ChatRowActionsTest, CopyTextFollowsTheElementRule) {
  struct Case {
    std::string name;
    std::shared_ptr<KoxMessageFrame> row;
    std::string text;
  };
  // A picture at the start and a video at the end. Line breaks belong between elements only, so
  // the result neither begins nor ends with an empty line.
  auto imageFirst = std::vector<std::shared_ptr<RichTextMessage>>{
      element("img", ""), element("text", "A"), element("video", "")};
  // A card with nothing but its type, so the copied word can come from the type alone: "2" gives
  // [图片], "3" [文件], "4" [视频], "7" [语音] and "20" [猜你想问].
  auto media = [](const char* type) {
    auto c = std::make_shared<CombinationMessage>();
    c->type = type;
    return c;
  };
  // Plain text keeps its outer spaces and its line break, " a\nb " in and out. A picture row gives
  // an empty string although its content is the text [图片], so the row's type decides and not what
  // it contains.
  const std::vector<Case> cases = {
      {"text unchanged", makeRow(TypeText, std::string(" a\nb "), "c-1"), " a\nb "},
      {"image first, no leading line", makeRow(HuvRichText, imageFirst, "c-2"),
       "[图片]\nA\n[视频]"},
      {"robot media cards",
       makeRow(TypeRobotCombination,
               std::vector<std::shared_ptr<CombinationMessage>>{media("2"), media("3"), media("4"),
                                                                media("7"), media("20")},
               "c-3"),
       "[图片]\n[文件]\n[视频]\n[语音]\n[猜你想问]"},
      {"picture copies nothing", makeRow(TypePic, std::string("[图片]"), "c-4"), ""},
  };
  for (const auto& c : cases) {
    // Calls the rule directly on the message, without a row on screen or a menu, so a failure here
    // points to the text itself and not to the long press.
    EXPECT_EQ(OvraCustomerChatVC::copyTextOfMessage(*c.row->model()->message), c.text) << c.name;
  }
}

}  // namespace
}  // namespace ovra
