// What a visitor sees of the agent's media on the conversation screen, made from the samples
// the stand-in ships (a photo, an animated GIF, a PDF card, an AAC voice): the rows with their
// pictures, and a voice row that plays its stored voice after a tap and stops at its end.
// Writes screens/chat/{agent-media,voice-playing}.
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
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientKit/Chat/Tool/NoxRecordManager.h"
#include "OvraClientKit/Chat/Tool/NoxWelcomeMarkStore.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageVoiceCell.h"
#include "OvraClientKit/Chat/ViewController/OvraCustomerChatVC.h"
#include "OvraClientKit/Src/OvraClientKit.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/FileMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/ImageMessage.h"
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
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;
using platform::Json;

const std::string kReady = "/api/app/visitor/visitor_ready";
const std::string kHistory = "/api/app/chat_record/list";
const double kTime = 1765800000000.0;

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
    platform::HttpClient::setShared(&http);
    NoxMediaManager::sharedManager().resetForTesting();
    NoxWelcomeMarkStore::resetForTesting();
    test::saveChatSession();
    test::quietCellHooks();
    chat = std::make_shared<OvraCustomerChatVC>();
    nav = std::make_shared<platform::NavigationController>(
        std::make_shared<platform::ViewController>());
    ui.setRootViewController(nav);
    nav->pushViewController(chat, false);
    ui.drain();
    http.answer(kHistory, Json::array());
    platform::NotificationCenter::defaultCenter().post(kKoxUpdateConnectStatusNotification,
                                                       Json{{"connectStatus", true}});
    ui.drain();
    http.answer(kReady, Json{{"mainUniqueId", "mu-1"}, {"visitorId", "visitor-1"}});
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
                                           std::move(content), 3, 2, kTime);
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
  serve("picture.jpg", sample("picture.jpg"));
  serve("animation.gif", sample("animation.gif"));
  serve("voice.mp4", sample("voice.mp4"));
  // Rows shown later ask for their media then.
  ASSERT_NE(shown(TypePic), nullptr);
  serve("picture.jpg", sample("picture.jpg"));
  serve("animation.gif", sample("animation.gif"));
  ASSERT_NE(shown(TypeVoice), nullptr);
  serve("voice.mp4", sample("voice.mp4"));
  ui.advance(1s);

  // The photo row shows the photo, not a grey placeholder.
  auto* pictureCell = shown(TypePic);
  ASSERT_NE(pictureCell, nullptr);
  EXPECT_GT(colourfulPixels(*pictureCell), 500);
  EXPECT_NE(ui.dump().find("manual.pdf"), std::string::npos);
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
  EXPECT_TRUE(ui.saveScreenshot("chat", "voice-playing"));

  // It stops at the clip's end.
  ui.advance(4s);
  EXPECT_FALSE(voiceCell->voiceIcon()->isAnimating());
}

}  // namespace
}  // namespace ovra
