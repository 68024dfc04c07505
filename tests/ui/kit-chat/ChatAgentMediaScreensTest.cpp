// What a visitor sees of the agent's media on the conversation screen, made from the samples
// the stand-in ships (a photo, an animated GIF, a PDF card, an AAC voice): the rows with their
// pictures, and a voice row that plays its stored voice after a tap and stops at its end; an
// agent's video row with its still, and the picture viewer a picture row opens.
// Writes screens/chat/{agent-media,voice-playing,video-still} and screens/media/viewer-from-row.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>

#include "OvraClientKit/Base/OvraBaseTableView.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/KoxRowStillReader.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientKit/Chat/Tool/NoxRecordManager.h"
#include "OvraClientKit/Chat/Tool/NoxWelcomeMarkStore.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageImageCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageVideoCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageVoiceCell.h"
#include "OvraClientKit/Chat/ViewController/OvraCustomerChatVC.h"
#include "OvraClientKit/Src/OvraClientKit.h"
#include "OvraClientKit/ThirdLibs/Common/WebViewController/NoxPhotoBrowserController.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/FileMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/ImageMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/TextMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/VideoMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/VoiceMessage.h"
#include "OvraClientLib/Src/Message/OvraMessage.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/media/audio/AudioOutput.h"
#include "platform/media/audio/AudioPlayer.h"
#include "platform/media/audio/RecordingAudioOutput.h"
#include "platform/net/Http.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "tests/support/net/HeldHttp.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/kit-chat/ChatCellFixtures.h"
#include "tests/ui/kit-rows/RowFixtures.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;
using platform::Json;

std::string sample(const std::string& name) {
  std::ifstream in(std::filesystem::path(OVRA_SAMPLES_DIR) / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class ChatAgentMediaScreensTest : public ::testing::Test {
 public:
  void SetUp() override {
    if (sample("voice.mp4").empty()) {
      GTEST_SKIP() << "no stand-in samples in " << OVRA_SAMPLES_DIR;
    }
    platform::media::AudioOutput::setDefaultFactory(
        [] { return std::make_unique<platform::media::RecordingAudioOutput>(); });
    test::prepareChatScreen(http);
    beforeChat();
    chat = std::make_shared<OvraCustomerChatVC>();
    nav = test::pushChat(ui, chat);
    http.answer(test::kHistoryPath, history);
    platform::NotificationCenter::defaultCenter().post(kKoxUpdateConnectStatusNotification,
                                                       Json{{"connectStatus", true}});
    ui.drain();
    http.answer(test::kReadyPath, Json{{"mainUniqueId", "mu-1"}, {"visitorId", "visitor-1"}});
    ui.drain();
  }
  void TearDown() override {
    NoxRecordManager::shareManager().stopPlayRecorder();
    if (nav) nav->setViewControllers({}, false);
    chat.reset();
    nav.reset();
    ui.drain();
    test::clearCellHooks();
    NoxWelcomeMarkStore::resetForTesting();
    platform::HttpClient::setShared(nullptr);
    platform::media::AudioOutput::setDefaultFactory({});
  }
  template <class C>
  void receive(const std::string& type, std::shared_ptr<C> content, const std::string& msgId) {
    auto m = std::make_shared<OvraMessage>("uuid-" + msgId, msgId, type, "agent-7", "visitor-1",
                                           std::move(content), 3, 2, test::kRecordTime);
    platform::NotificationCenter::defaultCenter().post(kKoxMessageReceivedNotification, m);
    ui.drain();
  }
  // Answers every download asked for so far whose address ends with suffix.
  void serve(const std::string& suffix, const std::string& bytes) {
    for (std::size_t i = 0; i < http.calls.size(); ++i) {
      const std::string& url = http.calls[i].request.url;
      if (url.size() >= suffix.size() &&
          url.compare(url.size() - suffix.size(), suffix.size(), suffix) == 0 &&
          !answered.count(i)) {
        answered.insert(i);
        http.reply(i, 200, bytes);
      }
    }
    ui.drain();
  }
  // A download is asked for only after a worker found nothing on disk: serve the samples as
  // their requests come in, moving the clock, until done holds (bounded to catch a hang only).
  bool serveUntil(const std::function<bool()>& done) {
    for (int round = 0; round < 400 && !done(); ++round) {
      (void)platform::WorkerPool::shared().waitIdle(std::chrono::seconds(10));
      ui.drain();
      for (const char* name : {"picture.jpg", "animation.gif", "voice.mp4"}) {
        serve(name, sample(name));
      }
      ui.advance(std::chrono::milliseconds(50));
    }
    return done();
  }
  std::shared_ptr<KoxMessageFrame> rowOf(std::string_view kind) const {
    for (const auto& row : chat->dataSource())
      if (row->model()->message->type == kind) return row;
    return nullptr;
  }
  platform::TableViewCell* shown(std::string_view kind) {
    const auto& rows = chat->dataSource();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i]->model()->message->type != kind) continue;
      const auto path = platform::IndexPath::forRow(static_cast<int>(i), 0);
      chat->tableView()->scrollToRowAtIndexPath(path, platform::TableViewScrollPosition::Middle,
                                                false);
      ui.layout();
      return chat->tableView()->cellForRowAtIndexPath(path);
    }
    return nullptr;
  }
  // How many of the view's pixels are colourful (a photo or a still; a placeholder is grey).
  int colourfulPixels(platform::View& view) {
    const QImage image = ui.render(&view);
    int colourful = 0;
    for (int y = 0; y < image.height(); y += 3)
      for (int x = 0; x < image.width(); x += 3)
        colourful += image.pixelColor(x, y).hsvSaturation() > 60;
    return colourful;
  }

  // Runs after the stores are reset, before the screen opens.
  virtual void beforeChat() {}
  void receiveText(const std::string& text, const std::string& msgId) {
    auto t = std::make_shared<TextMessage>();
    t->textContent = text;
    receive("TextMessage", t, msgId);
  }

  // The first history page the screen is answered with (oldest first).
  Json history = Json::array();
  test::UiTestDriver ui;
  test::ScopedSandbox sandbox;
  test::HeldHttp http;
  std::set<std::size_t> answered;
  std::shared_ptr<platform::NavigationController> nav;
  std::shared_ptr<OvraCustomerChatVC> chat;
};

TEST_F(ChatAgentMediaScreensTest, TheAgentsMediaShowAndItsVoicePlays) {
  const std::string base = "https://files.example.com/";
  auto picture = std::make_shared<ImageMessage>();
  picture->imgUrlPath = base + "picture.jpg";
  receive("ImageMessage", picture, "p-1");
  auto gif = std::make_shared<ImageMessage>();
  gif->imgUrlPath = base + "animation.gif";
  receive("ImageMessage", gif, "g-1");
  auto file = std::make_shared<FileMessage>();
  file->content = R"({"fileKey":"fixture-pdf","fileName":"manual.pdf","fileSize":"2426"})";
  file->fileUrlPath = base + "manual.pdf";
  receive("FileMessage", file, "f-1");
  auto voice = std::make_shared<VoiceMessage>();
  voice->voiceUrlPath = base + "voice.mp4";
  receive("VoiceMessage", voice, "a-1");
  // Rows shown later ask for their media then.
  ASSERT_NE(shown(TypeVoice), nullptr);
  ASSERT_TRUE(serveUntil([&] { return !rowOf(TypeVoice)->model()->mediaPath.empty(); }))
      << "the voice was stored";
  ASSERT_TRUE(serveUntil([&] {
    auto* cell = shown(TypePic);
    return cell && colourfulPixels(*cell) > 500;
  })) << "the photo row shows the photo";
  ui.advance(1s);

  // The photo row shows the photo, not a grey placeholder.
  auto* pictureCell = shown(TypePic);
  ASSERT_NE(pictureCell, nullptr);
  EXPECT_GT(colourfulPixels(*pictureCell), 500);
  EXPECT_NE(ui.dump().find("manual.pdf"), std::string::npos);
  EXPECT_EQ(test::blankNameBands(*chat->tableView()), std::vector<std::string>{})
      << "every shown row has its sender's name";
  EXPECT_TRUE(ui.saveScreenshot("chat", "agent-media"));

  // The stored voice plays after a tap: the icon animates, the clip has the voice's length.
  const auto voiceRow = rowOf(TypeVoice);
  ASSERT_FALSE(voiceRow->model()->mediaPath.empty()) << "the voice was stored";
  EXPECT_GE(voiceRow->model()->message->voiceDuration, 2900);
  auto* voiceCell = dynamic_cast<NoxChatMessageVoiceCell*>(shown(TypeVoice));
  ASSERT_NE(voiceCell, nullptr);
  ui.tap(voiceCell->voiceButton()->convertPointTo(voiceCell->voiceButton()->bounds().center(),
                                                  nullptr));
  ui.advance(300ms);
  auto* player = NoxRecordManager::shareManager().player();
  ASSERT_NE(player, nullptr) << "the stored AAC voice decoded";
  EXPECT_TRUE(player->isPlaying());
  EXPECT_NEAR(player->duration(), 3.0, 0.2);
  EXPECT_TRUE(voiceCell->voiceIcon()->isAnimating());
  EXPECT_EQ(test::blankNameBands(*chat->tableView()), std::vector<std::string>{})
      << "every shown row has its sender's name";
  EXPECT_TRUE(ui.saveScreenshot("chat", "voice-playing"));

  // It stops at the clip's end.
  ui.advance(4s);
  EXPECT_FALSE(voiceCell->voiceIcon()->isAnimating());
}

// A conversation the visitor started: what the agent sends next lands under it.
class ChatConversationScreensTest : public ChatAgentMediaScreensTest {
 public:
  ChatConversationScreensTest() {
    auto record = [](const char* id, const char* text, const char* senderType, const char* time) {
      const bool visitor = std::string_view(senderType) == "2";
      return Json{{"uniqueId", id},           {"messageType", "1"},
                  {"senderType", senderType}, {"content", text},
                  {"createTime", time},       {"sender", visitor ? "visitor-1" : "agent-7"},
                  {"visitorId", "visitor-1"}};
    };
    history = Json::array({record("h-1", "你好，我买的扫地机器人不会回充了", "2", "1765799000000"),
                           record("h-2", "您好，请问是哪个型号？", "1", "1765799030000"),
                           record("h-3", "X20，上周刚买的", "2", "1765799060000")});
  }
  // The agent's name and avatar are known, as after the service's first profile answer.
  void beforeChat() override {
    NoxMediaManager::sharedManager().savaHeadName("小欧", "agent-7");
    NoxMediaManager::sharedManager().savaHeadImgUrl("customer_service_default_avatar", "agent-7");
  }
  platform::Button* videoButton(platform::TableViewCell* cell) {
    auto* video = dynamic_cast<NoxChatMessageVideoCell*>(cell);
    return video ? video->imageBtn() : nullptr;
  }
};

TEST_F(ChatConversationScreensTest, AnAgentsVideoAtALocalAddressShowsItsStillAndPlayBadge) {
  receiveText("好的，请看这段回充设置的视频", "t-1");
  auto video = std::make_shared<VideoMessage>();
  video->videoUrlPath =
      "file://" + (std::filesystem::path(OVRA_SAMPLES_DIR) / "video.mp4").string();
  receive("VideoMessage", video, "v-1");
  // The screen reads the still for the row, then the row's cell reads it for its shape.
  const auto row = rowOf(TypeVideo);
  ASSERT_NE(row, nullptr);
  // Both reads end on a decoder's thread: wait for their results, not for a number of turns.
  ASSERT_TRUE(ui.pumpUntil([&] { return row->model()->picWidth > 0; }))
      << "the screen read the video's first frame";
  // The cell starts its own read when it shows the row.
  ASSERT_TRUE(ui.pumpUntil([&] {
    auto* button = videoButton(shown(TypeVideo));
    return button && !button->imageForState(platform::kControlStateNormal).isNull();
  })) << "the row shows the still, not an empty bubble";
  test::waitForStills(ui);
  ui.layout();
  auto* still = videoButton(shown(TypeVideo));
  ASSERT_NE(still, nullptr);
  ASSERT_FALSE(still->imageForState(platform::kControlStateNormal).isNull());
  // A moving picture's frame, with the white play badge in its middle.
  EXPECT_GT(colourfulPixels(*still), 200);
  const QImage drawn = ui.render(still);
  const QColor middle = drawn.pixelColor(drawn.width() / 2, drawn.height() / 2);
  EXPECT_GT(middle.lightness(), 200) << "the play badge";
  receiveText("视频里第 3 步是长按回充键 5 秒", "t-2");
  shown(TypeVideo);
  EXPECT_EQ(test::blankNameBands(*chat->tableView()), std::vector<std::string>{})
      << "every shown row has its sender's name";
  EXPECT_TRUE(ui.saveScreenshot("chat", "video-still"));
}

TEST_F(ChatConversationScreensTest, TappingAPictureRowOpensTheViewerOnThePhoto) {
  receiveText("麻烦拍一下底部充电片的照片，像这样：", "t-1");
  auto picture = std::make_shared<ImageMessage>();
  picture->imgUrlPath = "https://files.example.com/picture.jpg";
  receive("ImageMessage", picture, "p-1");
  ASSERT_TRUE(serveUntil([&] {
    auto* shownCell = shown(TypePic);
    return shownCell && colourfulPixels(*shownCell) > 500;
  })) << "the row shows the photo";
  auto* cell = dynamic_cast<NoxChatMessageImageCell*>(shown(TypePic));
  ASSERT_NE(cell, nullptr);

  auto* button = cell->imageBtn();
  ui.tap(test::centreInWindow(button));
  auto* viewer = dynamic_cast<NoxPhotoBrowserController*>(chat->presentedViewController());
  ASSERT_NE(viewer, nullptr) << "a tap on the picture opens the viewer";
  ASSERT_TRUE(serveUntil([&] { return !viewer->image().firstFrame().isNull(); }));
  ui.advance(1s);
  ASSERT_FALSE(viewer->image().firstFrame().isNull()) << "the stored photo is shown";
  EXPECT_GT(colourfulPixels(*viewer->imageView()), 500);
  EXPECT_TRUE(ui.saveScreenshot("media", "viewer-from-row"));
  viewer->dismissViewController(false);
  ui.drain();
}

}  // namespace
}  // namespace ovra
