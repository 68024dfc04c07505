// A picture, a voice recording and a document a host's picker handed over, sent from the
// conversation screen, reach the stand-in as uploads of their kind, and their rows go from
// sending to sent; a document over the upload limit is refused before any upload. Pictures
// trickling in from the service hold back no media sent after them, and media shown once is
// not fetched again by the next screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QUrl>

#include "OvraClientKit/Chat/Tool/NoxMediaPaths.h"
#include "OvraClientKit/Chat/Tool/NoxRowMediaFiles.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageCustomFileCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageVideoCell.h"
#include "OvraClientKit/ThirdLibs/Common/WebViewController/NoxVideoBrowserController.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "platform/foundation/ManualMainQueue.h"
#include "platform/foundation/Paths.h"
#include "platform/media/video/VideoWriter.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/ui/TextBlock.h"
#include "tests/integration/kit-chat/ChatServiceFixture.h"
#include "tests/support/media/ImageFixtures.h"
#include "tests/support/media/VoiceWav.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;
using platform::Json;

bool showsText(const platform::View& view, const QString& text) {
  if (auto* block = dynamic_cast<const platform::TextBlock*>(&view)) {
    if (block->text() == text) return true;
  }
  for (const auto* child : view.subviews()) {
    if (child && showsText(*child, text)) return true;
  }
  return false;
}

class ChatMediaServiceTest : public test::ChatServiceFixture {
 protected:
  int uploadsOf(const std::string& part, const std::string& visitor) {
    const std::optional<Json> received = test::standInReceived(run);
    if (!received || !received->contains("uploads")) return 0;
    int n = 0;
    for (const Json& u : (*received)["uploads"]) {
      n += u.value("part", "") == part && u.value("visitorId", "") == visitor &&
           u.value("size", 0) > 0;
    }
    return n;
  }
  std::vector<std::shared_ptr<KoxMessageFrame>> receivedPictures() const {
    std::vector<std::shared_ptr<KoxMessageFrame>> out;
    for (const auto& r : chat->dataSource()) {
      if (!r->model()->isSender && r->model()->message->type == TypePic) out.push_back(r);
    }
    return out;
  }
  std::shared_ptr<KoxMessageFrame> lastRowOf(std::string_view kind) const {
    for (auto it = chat->dataSource().rbegin(); it != chat->dataSource().rend(); ++it) {
      if ((*it)->model()->isSender && (*it)->model()->message->type == kind) return *it;
    }
    return nullptr;
  }
};

TEST_F(ChatMediaServiceTest, PictureAndVoiceReachTheStandIn) {
  const std::string visitor = "media-visitor-" + std::to_string(::getpid());
  ASSERT_NO_FATAL_FAILURE(connectAs(visitor));
  openChat();
  ASSERT_TRUE(waitFor([&] { return chat->isOpenSession(); })) << "visitor-ready never answered";

  chat->chatBoxViewControllerSendImageMessage(
      *chat->chatBoxVC(), platform::Image::filled(Qt::darkCyan, QSizeF(120, 90)),
      (sandbox / "photo.jpeg").string());
  auto picture = lastRowOf(TypePic);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->model()->message->deliveryState, DeliveryState::Sending);
  ASSERT_TRUE(
      waitFor([&] { return picture->model()->message->deliveryState == DeliveryState::Sent; }));
  EXPECT_EQ(uploadsOf("image", visitor), 1);

  const std::filesystem::path wav = sandbox / "voice.wav";
  ASSERT_TRUE(platform::writeFileAtomically(wav, test::voiceWav(1000)));
  chat->chatBoxViewControllerSendVoiceMessage(*chat->chatBoxVC(), wav.string());
  auto voice = lastRowOf(TypeVoice);
  ASSERT_TRUE(voice);
  EXPECT_EQ(voice->model()->message->deliveryState, DeliveryState::Sending);
  ASSERT_TRUE(
      waitFor([&] { return voice->model()->message->deliveryState == DeliveryState::Sent; }));
  EXPECT_EQ(uploadsOf("voice", visitor), 1);
  EXPECT_GE(voice->model()->message->voiceDuration, 1000);
  settle();
  shoot("media-sent");
}

// A host that shows a document picker hands what the visitor picked to the screen: a file
// within the upload limit arrives as a file upload, one over it is refused with the limit's
// toast and nothing is uploaded.
TEST_F(ChatMediaServiceTest, ADocumentAHostsPickerHandsOverArrivesAsAFileUpload) {
  const std::string visitor = "doc-visitor-" + std::to_string(::getpid());
  ASSERT_NO_FATAL_FAILURE(connectAs(visitor));
  openChat();
  ASSERT_TRUE(waitFor([&] { return chat->isOpenSession(); })) << "visitor-ready never answered";
  // A limit of 2 MB, as the service's settings may give.
  OnlineDataSave::shareOnlineDataSave().saveAppSetting(R"({"appSettings":{"fileSize":2097152}})");

  const std::filesystem::path report = sandbox / "季度报告.pdf";
  std::ofstream(report, std::ios::binary) << "%PDF-1.4\n" << std::string(4096, 'x');
  chat->documentPickerDidPickDocumentsAtURLs(
      {QUrl::fromLocalFile(QString::fromStdString(report.string())).toString().toStdString()});
  auto row = lastRowOf(TypeCustomFile);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->model()->message->deliveryState, DeliveryState::Sending);
  ASSERT_TRUE(waitFor([&] { return row->model()->message->deliveryState == DeliveryState::Sent; }));
  auto fileUploads = [&] {
    const std::optional<Json> received = test::standInReceived(run);
    if (!received || !received->contains("uploads")) return 0;
    int n = 0;
    for (const Json& u : (*received)["uploads"]) {
      n += u.value("path", "") == "/api/app/message/file" && u.value("visitorId", "") == visitor;
    }
    return n;
  };
  EXPECT_EQ(fileUploads(), 1);

  // 2,500,000 bytes / 1000 / 1024 is over 2.
  const std::filesystem::path big = sandbox / "大文件.zip";
  {
    std::ofstream out(big, std::ios::binary);
    out << "x";
  }
  std::filesystem::resize_file(big, 2500000);
  const std::size_t before = chat->dataSource().size();
  chat->documentPickerDidPickDocumentsAtURLs({big.string()});
  EXPECT_EQ(chat->dataSource().size(), before);
  window->layoutIfNeeded();
  EXPECT_TRUE(showsText(window->rootView(), QStringLiteral("请发送小于2M文件")));
  settle();
  EXPECT_EQ(fileUploads(), 1) << "the refused file was never uploaded";
}

// A large picture coming at 64 KiB/s (it would take minutes) and an ordinary photo sent a
// second after it: the photo shows while the slow one is still coming, and closing the chat
// stops the slow one's transfer.
TEST_F(ChatMediaServiceTest, AnOrdinaryPictureShowsWhileASlowOneIsStillComing) {
  const std::string tag = std::to_string(::getpid());
  const std::string slowKey = "slow-picture-" + tag;
  const std::string photoKey = "ordinary-picture-" + tag;
  const std::string photo = test::fixtures::jpeg(test::fixtures::quadrants(640, 480), 90);
  std::string slow = photo;
  slow.resize(16u << 20, '\0');
  ASSERT_TRUE(putFile(slowKey, slow, "image/jpeg", std::size_t{64} * 1024));
  ASSERT_TRUE(putFile(photoKey, photo, "image/jpeg"));

  ASSERT_NO_FATAL_FAILURE(connectAs("trickle-visitor-" + tag));
  openChat();
  ASSERT_TRUE(waitFor([&] { return chat->isOpenSession(); })) << "visitor-ready never answered";
  ASSERT_TRUE(pushPicture(slowKey));
  ASSERT_TRUE(waitFor([&] { return receivedPictures().size() == 1; }));
  settle(1s);
  ASSERT_TRUE(pushPicture(photoKey));
  ASSERT_TRUE(waitFor([&] { return receivedPictures().size() == 2; }));
  const auto slowRow = receivedPictures()[0];
  const auto photoRow = receivedPictures()[1];
  // Far below the minutes the slow one takes: only a photo not held back by it shows here.
  ASSERT_TRUE(waitFor([&] { return showsPicture(photoRow); }, 90s))
      << "the photo waited behind the slow picture";
  EXPECT_EQ(photoRow->model()->picWidth, 640);
  const std::string slowId = slowRow->model()->message->messageId;
  EXPECT_TRUE(chat->hasDownloadOperation(slowId)) << "the slow one is still coming";
  EXPECT_FALSE(chat->hasDownloadFileData(slowId));
  settle();
  shoot("slow-picture-beside-ordinary");

  auto* curl = dynamic_cast<platform::CurlHttpClient*>(&platform::HttpClient::shared());
  ASSERT_NE(curl, nullptr);
  std::weak_ptr<OvraCustomerChatVC> gone = chat;
  nav->setViewControllers({}, false);
  chat.reset();
  ASSERT_TRUE(waitFor([&] { return gone.expired(); }, 30s));
  EXPECT_TRUE(waitFor([&] { return curl->inFlightCount() == 0; }, 60s))
      << "the slow picture's transfer outlived the chat";
}

class ChatMediaDownloadServiceTest : public ChatMediaServiceTest {
 protected:
  // How many times the stand-in was asked for the file under key.
  int downloadsOf(const std::string& key) {
    const std::optional<Json> received = test::standInReceived(run);
    if (!received || !received->contains("fileDownloads")) return -1;
    int n = 0;
    for (const Json& d : (*received)["fileDownloads"]) n += d.value("fileKey", "") == key;
    return n;
  }
  std::shared_ptr<KoxMessageFrame> rowOf(const std::string& id) const {
    for (const auto& r : chat->dataSource()) {
      if (r->model()->message->messageId == id) return r;
    }
    return nullptr;
  }
  // The agent's row whose media address names the file under key: null until it came.
  std::shared_ptr<KoxMessageFrame> agentRowFor(const std::string& key) const {
    const std::string named = "fileKey=" + key;
    for (const auto& r : chat->dataSource()) {
      const std::string& url = r->model()->urlPath;
      const auto at = url.find(named);
      const auto end = at + named.size();
      if (!r->model()->isSender && at != std::string::npos &&
          (end == url.size() || url[end] == '&'))
        return r;
    }
    return nullptr;
  }
  void bringIntoView(const std::shared_ptr<KoxMessageFrame>& row) {
    chat->tableView()->scrollToRowAtIndexPath(platform::IndexPath::forRow(indexOf(row), 0),
                                              platform::TableViewScrollPosition::Middle, false);
    window->layoutIfNeeded();
  }
  // The key the stand-in stored the visitor's last upload of part under; "" when none.
  std::string uploadKeyOf(const std::string& part, const std::string& visitor) {
    std::string key;
    const std::optional<Json> received = test::standInReceived(run);
    if (!received || !received->contains("uploads")) return key;
    for (const Json& u : (*received)["uploads"]) {
      if (u.value("visitorId", "") == visitor && u.value("part", "") == part) {
        key = u.value("fileKey", "");
      }
    }
    return key;
  }
  std::shared_ptr<KoxMessageFrame> visitorRowWithKey(const std::string& key) const {
    for (const auto& r : chat->dataSource()) {
      if (r->model()->isSender && r->model()->message->fileKey == key) return r;
    }
    return nullptr;
  }
  // The row's video cell on screen, its still shown, then the viewer opened from it until it
  // plays (played: what it plays) and closed.
  void showStillAndPlay(const std::shared_ptr<KoxMessageFrame>& row) {
    ASSERT_TRUE(row);
    bringIntoView(row);
    ASSERT_TRUE(waitFor([&] { return row->model()->stillWidth > 0; }, 60s)) << "no still";
    auto* cell = dynamic_cast<NoxChatMessageVideoCell*>(
        chat->tableView()->cellForRowAtIndexPath(platform::IndexPath::forRow(indexOf(row), 0)));
    ASSERT_NE(cell, nullptr);
    cell->imageBtnClick();
    NoxVideoBrowserController* viewer = nullptr;
    ASSERT_TRUE(waitFor([&] {
      viewer = dynamic_cast<NoxVideoBrowserController*>(chat->presentedViewController());
      return viewer && !viewer->curVideoPath().empty();
    })) << "the video never played";
    played = viewer->curVideoPath();
    chat->dismissViewController(false);
    ASSERT_TRUE(waitFor([&] { return !chat->presentedViewController(); })) << "never closed";
  }
  NoxChatMessageCustomFileCell* fileCardCell(const std::shared_ptr<KoxMessageFrame>& row) {
    bringIntoView(row);
    return dynamic_cast<NoxChatMessageCustomFileCell*>(
        chat->tableView()->cellForRowAtIndexPath(platform::IndexPath::forRow(indexOf(row), 0)));
  }
  std::string played;
  void closeChat() {
    std::weak_ptr<OvraCustomerChatVC> gone = chat;
    nav->setViewControllers({}, false);
    chat.reset();
    ASSERT_TRUE(waitFor([&] { return gone.expired(); }, 30s));
  }
};

// Four pictures trickling in at ten bytes a second, then an ordinary picture and an ordinary
// voice: both are fetched while the slow ones still run, not once they gave up; the slow ones end
// (their pace could never bring them in their time) and leave their placeholders and no transfer.
TEST_F(ChatMediaDownloadServiceTest, SlowPicturesHoldBackNoOrdinaryMediaOnScreen) {
  const std::string tag = std::to_string(::getpid());
  const std::string photo = test::fixtures::jpeg(test::fixtures::quadrants(640, 480), 90);
  std::string slow = photo;
  slow.resize(std::size_t{64} * 1024, '\0');
  std::vector<std::string> slowKeys;
  for (int i = 0; i < 4; ++i) {
    slowKeys.push_back("trickling-" + std::to_string(i) + "-" + tag);
    ASSERT_TRUE(putFile(slowKeys.back(), slow, "image/jpeg", 10));
  }
  const std::string photoKey = "photo-after-trickling-" + tag;
  const std::string voiceKey = "voice-after-trickling-" + tag;
  ASSERT_TRUE(putFile(photoKey, photo, "image/jpeg"));
  ASSERT_TRUE(putFile(voiceKey, test::voiceWav(1000), "audio/wav"));

  ASSERT_NO_FATAL_FAILURE(connectAs("slow-rows-visitor-" + tag));
  openChat();
  ASSERT_TRUE(waitFor([&] { return chat->isOpenSession(); })) << "visitor-ready never answered";
  for (const auto& key : slowKeys) ASSERT_TRUE(pushPicture(key));
  ASSERT_TRUE(waitFor([&] {
    return std::all_of(slowKeys.begin(), slowKeys.end(),
                       [&](const auto& key) { return downloadsOf(key) == 1; });
  })) << "the slow pictures were not all asked for";
  ASSERT_TRUE(pushPicture(photoKey));
  ASSERT_TRUE(agentSends(7, "", voiceKey, "voice.mp4"));
  ASSERT_TRUE(waitFor([&] { return agentRowFor(photoKey) && agentRowFor(voiceKey); }));
  const auto photoRow = agentRowFor(photoKey);
  const auto voiceRow = agentRowFor(voiceKey);
  const std::string voiceId = voiceRow->model()->message->messageId;
  std::vector<std::string> slowIds;
  slowIds.reserve(slowKeys.size());
  for (const auto& key : slowKeys) slowIds.push_back(agentRowFor(key)->model()->message->messageId);
  // The ordinary ones are asked for while every slow one still runs: they did not wait for a
  // slot that a slow one gave up.
  ASSERT_TRUE(waitFor([&] { return downloadsOf(photoKey) == 1 && downloadsOf(voiceKey) == 1; }))
      << "the ordinary picture and voice were never asked for";
  for (const auto& id : slowIds) {
    EXPECT_TRUE(chat->hasDownloadOperation(id)) << id << " ended before the ordinary ones came";
  }
  ASSERT_TRUE(
      waitFor([&] { return showsPicture(photoRow) && chat->hasDownloadFileData(voiceId); }));
  EXPECT_EQ(photoRow->model()->picWidth, 640);
  EXPECT_GE(voiceRow->model()->message->voiceDuration, 1000);
  // The scroll to the last row ends, the grown picture above it.
  EXPECT_TRUE(waitFor([&] { return rowInView(photoRow) && rowInView(voiceRow); }, 10s));
  shoot("trickling-pictures-beside-ordinary");

  EXPECT_TRUE(waitFor(
      [&] {
        return std::none_of(slowIds.begin(), slowIds.end(),
                            [&](const auto& id) { return chat->hasDownloadOperation(id); });
      },
      60s))
      << "a download that could never come in its time kept going";
  auto* curl = dynamic_cast<platform::CurlHttpClient*>(&platform::HttpClient::shared());
  ASSERT_NE(curl, nullptr);
  EXPECT_TRUE(waitFor([&] { return curl->inFlightCount() == 0; }, 30s))
      << "an ended download's transfer went on";
  for (const auto& key : slowKeys) {
    const auto row = agentRowFor(key);
    EXPECT_FALSE(chat->hasDownloadFileData(row->model()->message->messageId)) << key;
    bringIntoView(row);
    EXPECT_FALSE(showsPicture(row)) << key;
  }
}

// An agent's picture, animation and voice and the visitor's own picture and voice, shown
// once: a new screen for the same visitor, opened at once, shows them all from what was
// stored, and asks the stand-in for none of them again.
TEST_F(ChatMediaDownloadServiceTest, MediaShownOnceIsNotFetchedAgainWhenTheChatOpensAgain) {
  namespace fx = test::fixtures;
  const std::string tag = std::to_string(::getpid());
  const std::string photoKey = "once-photo-" + tag;
  const std::string gifKey = "once-animation-" + tag;
  const std::string voiceKey = "once-voice-" + tag;
  fx::GifSpec gif{40, 30, {Qt::red, Qt::blue}, {}, 0};
  gif.frames = {fx::solidGifFrame({0, 0, 40, 30}, 0), fx::solidGifFrame({0, 0, 40, 30}, 1)};
  ASSERT_TRUE(putFile(photoKey, fx::jpeg(fx::quadrants(640, 480), 90), "image/jpeg"));
  ASSERT_TRUE(putFile(gifKey, fx::gif(gif), "image/gif"));
  ASSERT_TRUE(putFile(voiceKey, test::voiceWav(1000), "audio/wav"));

  const std::string visitor = "once-visitor-" + tag;
  ASSERT_NO_FATAL_FAILURE(connectAs(visitor));
  openChat();
  ASSERT_TRUE(waitFor([&] { return chat->isOpenSession(); })) << "visitor-ready never answered";
  ASSERT_TRUE(pushPicture(photoKey));
  ASSERT_TRUE(agentSends(2, "", gifKey, gifKey + ".gif"));
  ASSERT_TRUE(agentSends(7, "", voiceKey, "voice.mp4"));
  ASSERT_TRUE(waitFor(
      [&] { return agentRowFor(photoKey) && agentRowFor(gifKey) && agentRowFor(voiceKey); }));
  chat->chatBoxViewControllerSendImageMessage(
      *chat->chatBoxVC(), platform::Image::filled(Qt::darkCyan, QSizeF(120, 90)),
      (sandbox / "photo.jpeg").string());
  const auto sent = lastRowOf(TypePic);
  ASSERT_TRUE(sent);
  ASSERT_TRUE(
      waitFor([&] { return sent->model()->message->deliveryState == DeliveryState::Sent; }));
  ASSERT_EQ(uploadsOf("image", visitor), 1);
  std::string sentKey;
  const std::optional<Json> received = test::standInReceived(run);
  ASSERT_TRUE(received);
  for (const Json& u : (*received)["uploads"]) {
    if (u.value("visitorId", "") == visitor) sentKey = u.value("fileKey", "");
  }
  ASSERT_FALSE(sentKey.empty());
  // The visitor's own voice.
  const std::filesystem::path wav = sandbox / "once-voice.wav";
  ASSERT_TRUE(platform::writeFileAtomically(wav, test::voiceWav(1000)));
  chat->chatBoxViewControllerSendVoiceMessage(*chat->chatBoxVC(), wav.string());
  const auto sentVoice = lastRowOf(TypeVoice);
  ASSERT_TRUE(sentVoice);
  ASSERT_TRUE(
      waitFor([&] { return sentVoice->model()->message->deliveryState == DeliveryState::Sent; }));
  const std::string sentVoiceKey = uploadKeyOf("voice", visitor);
  ASSERT_FALSE(sentVoiceKey.empty());

  const std::vector<std::string> keys = {photoKey, gifKey, voiceKey};
  std::vector<std::string> ids;
  ids.reserve(keys.size());
  for (const auto& key : keys) ids.push_back(agentRowFor(key)->model()->message->messageId);
  ASSERT_TRUE(waitFor([&] {
    return std::all_of(ids.begin(), ids.end(),
                       [&](const auto& id) { return chat->hasDownloadFileData(id); });
  })) << "the agent's media never came";
  for (const auto& key : keys) EXPECT_EQ(downloadsOf(key), 1) << key;
  // Opened again at once: what was stored in the last second is on the first page too.
  ASSERT_NO_FATAL_FAILURE(closeChat());

  // A new screen: the same messages come back as history rows.
  openChat();
  ASSERT_TRUE(waitFor([&] { return chat->firstHasGetHistoryListFinish == 0; }));
  ASSERT_TRUE(waitFor([&] {
    return std::all_of(ids.begin(), ids.end(), [&](const auto& id) { return rowOf(id); });
  })) << "the agent's media rows did not come back"
      << [&] {
           std::string all = "; wanted";
           for (const auto& id : ids) all += " " + id;
           all += "; rows";
           for (const auto& r : chat->dataSource()) {
             all += " " + r->model()->message->messageId + "/" + r->model()->message->type;
           }
           return all;
         }();
  const auto sentAgain =
      std::find_if(chat->dataSource().begin(), chat->dataSource().end(), [&](const auto& r) {
        return r->model()->isSender && r->model()->message->fileKey == sentKey;
      });
  ASSERT_NE(sentAgain, chat->dataSource().end()) << "the visitor's picture did not come back";
  const auto voiceAgain = visitorRowWithKey(sentVoiceKey);
  ASSERT_TRUE(voiceAgain) << "the visitor's voice did not come back";
  std::vector<std::shared_ptr<KoxMessageFrame>> pictures = {rowOf(ids[0]), rowOf(ids[1]),
                                                            *sentAgain};
  for (const auto& row : pictures) {
    bringIntoView(row);
    EXPECT_TRUE(waitFor([&] { return showsPicture(row); }, 20s))
        << row->model()->message->fileKey << " shows no picture";
  }
  EXPECT_TRUE(waitFor([&] { return chat->hasDownloadFileData(ids[2]); }, 20s));
  bringIntoView(voiceAgain);
  EXPECT_TRUE(waitFor(
      [&] { return chat->hasDownloadFileData(voiceAgain->model()->message->messageId); }, 20s));
  EXPECT_GE(voiceAgain->model()->message->voiceDuration, 1000);
  EXPECT_EQ(rowOf(ids[0])->model()->picWidth, 640);
  EXPECT_GE(rowOf(ids[2])->model()->message->voiceDuration, 1000);
  settle(2s);
  for (const auto& key : keys) EXPECT_EQ(downloadsOf(key), 1) << key << " was fetched again";
  EXPECT_EQ(downloadsOf(sentKey), 0) << "the visitor's own picture was fetched";
  EXPECT_EQ(downloadsOf(sentVoiceKey), 0) << "the visitor's own voice was fetched";
  bringIntoView(voiceAgain);
  settle();
  shoot("media-reopened-from-store");
}

// A second of an MP4 of four coloured quadrants, its index first (as phones send them).
std::string quadrantClip(const std::filesystem::path& path) {
  platform::ManualMainQueue q;
  platform::ScopedMainQueue manual{q};
  platform::media::VideoWriterSettings settings;
  settings.width = 320;
  settings.height = 240;
  settings.expectedFrameRate = 12;
  settings.averageBitRate = 400'000;
  settings.maxKeyFrameInterval = 12;
  settings.optimizeForNetworkUse = true;
  auto writer = platform::media::VideoWriter::create(path.string(), settings);
  if (!writer || !(*writer)->startWriting()) return {};
  (*writer)->startSession(0);
  for (int i = 0; i < 12; ++i) {
    while (!(*writer)->isReadyForMoreVideo()) {
      if ((*writer)->status() != platform::media::VideoWriter::Status::Writing) return {};
      std::this_thread::sleep_for(2ms);
    }
    if (!(*writer)->appendVideo(test::fixtures::quadrants(320, 240), double(i) / 12)) return {};
  }
  std::optional<platform::media::MediaStatus> done;
  (*writer)->finishWriting([&](const platform::media::MediaStatus& s) { done = s; });
  for (int i = 0; i < 6000 && !done; ++i) {
    q.drain();
    std::this_thread::sleep_for(10ms);
  }
  if (!done || !*done) return {};
  return platform::readFile(path).valueOr("");
}

// An agent's video (its still, and the video the viewer fetched to play it), the visitor's
// own video (its still and the video) and an agent's file card kept with 下载, shown once: a
// new screen for the same visitor, opened at once, shows each from what was kept, and asks the
// stand-in for none of them again.
TEST_F(ChatMediaDownloadServiceTest, VideosAndFileCardsShownOnceAreNotFetchedAgainWhenReopened) {
  const std::string tag = std::to_string(::getpid());
  const std::string clip = quadrantClip(sandbox / "agent-clip.mp4");
  ASSERT_FALSE(clip.empty());
  const std::string videoKey = "once-video-" + tag;
  const std::string cardKey = "once-card-" + tag;
  const std::string cardName = "报价单-" + tag + ".pdf";
  ASSERT_TRUE(putFile(videoKey, clip, "video/mp4"));
  ASSERT_TRUE(putFile(cardKey, "%PDF-1.4\n" + std::string(2048, 'x'), "application/pdf"));
  const std::filesystem::path ownClip = sandbox / "visitor-clip.mp4";
  ASSERT_FALSE(quadrantClip(ownClip).empty());
  const std::filesystem::path ownThumb = sandbox / "visitor-clip-thumb.jpg";
  ASSERT_TRUE(platform::writeFileAtomically(
      ownThumb, test::fixtures::jpeg(test::fixtures::quadrants(320, 240), 90)));

  const std::string visitor = "once-video-visitor-" + tag;
  ASSERT_NO_FATAL_FAILURE(connectAs(visitor));
  openChat();
  ASSERT_TRUE(waitFor([&] { return chat->isOpenSession(); })) << "visitor-ready never answered";
  ASSERT_TRUE(agentSends(4, "", videoKey, "agent-clip.mp4"));
  ASSERT_TRUE(agentSends(3, "", cardKey, cardName));
  ASSERT_TRUE(waitFor([&] { return agentRowFor(videoKey) && agentRowFor(cardKey); }));
  chat->chatBoxViewControllerSendVideoMessage(*chat->chatBoxVC(), ownClip.string(), 1,
                                              ownThumb.string());
  const auto sentVideo = lastRowOf(TypeVideo);
  ASSERT_TRUE(sentVideo);
  ASSERT_TRUE(
      waitFor([&] { return sentVideo->model()->message->deliveryState == DeliveryState::Sent; }));
  const std::string ownKey = uploadKeyOf("file", visitor);
  ASSERT_FALSE(ownKey.empty());

  // Shown once: the agent's video with its still and played, the card kept.
  const std::string videoId = agentRowFor(videoKey)->model()->message->messageId;
  ASSERT_NO_FATAL_FAILURE(showStillAndPlay(agentRowFor(videoKey)));
  auto* card = fileCardCell(agentRowFor(cardKey));
  ASSERT_NE(card, nullptr);
  card->downLoadAction();
  const auto kept = NoxChatMessageCustomFileCell::localFilePath(cardName);
  ASSERT_TRUE(kept);
  ASSERT_TRUE(waitFor([&] { return platform::isRegularFile(*kept); })) << "never downloaded";
  const int videoFetches = downloadsOf(videoKey);
  EXPECT_GE(videoFetches, 2) << "its first bytes for the still, and the video to play";
  EXPECT_EQ(downloadsOf(cardKey), 1);
  ASSERT_NO_FATAL_FAILURE(closeChat());

  openChat();
  ASSERT_TRUE(waitFor([&] { return chat->firstHasGetHistoryListFinish == 0; }));
  ASSERT_TRUE(waitFor([&] {
    return rowOf(videoId) && agentRowFor(cardKey) && visitorRowWithKey(ownKey);
  })) << "the rows did not come back";
  ASSERT_NO_FATAL_FAILURE(showStillAndPlay(rowOf(videoId)));
  EXPECT_EQ(played, NoxMediaPaths::videoPathWithFileName(videoId)) << "the kept video plays";
  ASSERT_NO_FATAL_FAILURE(showStillAndPlay(visitorRowWithKey(ownKey)));
  EXPECT_EQ(played, NoxRowMediaFiles::sentVideo(ownKey)) << "the visitor's own video plays";
  card = fileCardCell(agentRowFor(cardKey));
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->downLoadBtn()->titleForState(platform::kControlStateNormal),
            QStringLiteral("已下载"));
  settle(2s);
  EXPECT_EQ(downloadsOf(videoKey), videoFetches) << "the agent's video was fetched again";
  EXPECT_EQ(downloadsOf(ownKey), 0) << "the visitor's own video was fetched";
  EXPECT_EQ(downloadsOf(cardKey), 1) << "the kept file card was fetched again";
  bringIntoView(visitorRowWithKey(ownKey));
  settle();
  shoot("videos-reopened-from-store");
}

}  // namespace
}  // namespace ovra
